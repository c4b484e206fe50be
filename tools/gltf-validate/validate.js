#!/usr/bin/env node
// Checks glTF files (.glb, or .gltf with the resources beside it) with the
// Khronos glTF validator. Prints each file's counts and its errors and
// warnings (--verbose: every message); exits 1 when any file
// has an error or a warning, 2 when a file cannot be read.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

async function check(file) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const folder = path.dirname(file);
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    maxIssues: 100,
    externalResourceFunction: (uri) =>
      new Promise((resolve, reject) => {
        fs.readFile(path.join(folder, decodeURIComponent(uri)), (error, data) =>
          error ? reject(error.toString()) : resolve(new Uint8Array(data)));
      }),
  });
  const issues = report.issues;
  console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
              `${issues.numInfos} infos, ${issues.numHints} hints`);
  for (const message of issues.messages) {
    // Infos and hints (an extension the validator cannot check, an object it
    // thinks unused) are counted above; errors and warnings are listed.
    if (message.severity > 1 && !verbose) continue;
    const severity = ['error', 'warning', 'info', 'hint'][message.severity] || 'message';
    console.log(`  ${severity} ${message.code}: ${message.message}${message.pointer ? ' (' + message.pointer + ')' : ''}`);
  }
  return issues.numErrors + issues.numWarnings === 0;
}

const verbose = process.argv.includes('--verbose');

(async () => {
  const files = process.argv.slice(2).filter((argument) => argument !== '--verbose');
  if (files.length === 0) {
    console.error('usage: validate.js FILE.glb|FILE.gltf ...');
    process.exit(2);
  }
  let clean = true;
  for (const file of files) {
    try {
      clean = (await check(file)) && clean;
    } catch (error) {
      console.error(`${file}: ${error}`);
      process.exit(2);
    }
  }
  process.exit(clean ? 0 : 1);
})();
