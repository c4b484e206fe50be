// Builds the viewer page: one HTML file holding three.js, the addons the
// viewer uses and the viewer's own modules, with a placeholder where the
// tool puts the product (a base64 glTF binary).
//
//   node build.mjs --out page.html              the template the tool embeds
//   node build.mjs --out page.html --cpp X.cpp  the same, and a C++ source holding it
//   node build.mjs --out page.html --glb a.glb  a finished page showing a.glb
//
// The modules travel as JSON strings; a small loader in the page turns each
// into a blob: URL, its imports pointing at the blob: URLs of the modules it
// needs, and imports the viewer's entry module. Nothing is fetched.
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const three = join(here, 'node_modules', 'three');
export const MODEL_PLACEHOLDER = '@KOVEX_MODEL_BASE64@';

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    if (!['out', 'cpp', 'glb'].includes(name) || i + 1 >= argv.length) {
      throw new Error(`usage: node build.mjs --out page.html [--cpp source.cpp] [--glb model.glb]`);
    }
    options[name] = argv[i + 1];
  }
  if (!options.out) throw new Error('--out is required');
  return options;
}

// Where a module's import of `specifier` leads: a file of three, of the
// addons, or of the viewer's own src/.
function resolveImport(fromFile, specifier) {
  if (specifier === 'three') return join(three, 'build', 'three.module.js');
  if (specifier.startsWith('three/addons/')) return join(three, 'examples', 'jsm', specifier.slice(13));
  if (specifier.startsWith('./') || specifier.startsWith('../')) return resolve(dirname(fromFile), specifier);
  throw new Error(`${fromFile}: cannot bundle the import of '${specifier}'`);
}

// Static imports and re-exports: `import ... from '...'`, `import '...'`,
// `export ... from '...'`. Three's sources and ours write them plainly.
const importPattern = /(\bimport\s*(?:[\w*{}\s,$]+\s*from\s*)?|\bexport\s*(?:\*|\{[^}]*\})\s*from\s*)(['"])([^'"\n]+)\2/g;

// The module graph from the entry, each module with its imports renamed to
// the placeholder "kovex-module:NAME" that the page's loader replaces.
function collectModules(entry) {
  const modules = new Map();
  const order = [];
  const nameOf = (file) => relative(here, file).split('\\').join('/').replace(/^node_modules\//, '');
  const visit = (file) => {
    const name = nameOf(file);
    if (modules.has(name)) return name;
    modules.set(name, null);
    const dependencies = [];
    const source = readFileSync(file, 'utf8').replace(importPattern, (whole, head, quote, specifier) => {
      // Imports written inside three's comments (usage examples) name other hosts; leave them.
      if (/^https?:/.test(specifier)) return whole;
      const dependency = visit(resolveImport(file, specifier));
      if (modules.get(dependency) === null && dependency !== name) throw new Error(`${name} and ${dependency} import each other`);
      dependencies.push(dependency);
      return `${head}"kovex-module:${dependency}"`;
    });
    // A module's own name in its usage comment is no dependency.
    modules.set(name, { source, dependencies: [...new Set(dependencies)].filter((dependency) => dependency !== name) });
    order.push(name);
    return name;
  };
  const entryName = visit(entry);
  return { entryName, order, modules };
}

// JSON that is safe inside a <script> element: no "<" can close it.
function scriptJson(value) {
  return JSON.stringify(value).replace(/</g, '\\u003c').replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
}

function buildPage() {
  const { entryName, order, modules } = collectModules(join(here, 'src', 'main.js'));
  // Listed so that each module comes after the modules it imports.
  const bundle = order.map((name) => ({ name, dependencies: modules.get(name).dependencies, source: modules.get(name).source }));
  const template = readFileSync(join(here, 'src', 'page.html'), 'utf8');
  const css = readFileSync(join(here, 'src', 'page.css'), 'utf8');
  const loader = readFileSync(join(here, 'src', 'loader.js'), 'utf8');
  const threeVersion = JSON.parse(readFileSync(join(three, 'package.json'), 'utf8')).version;
  const fill = {
    '@CSS@': css,
    '@MODULES_JSON@': scriptJson({ entry: entryName, modules: bundle }),
    '@LOADER@': loader,
    '@THREE_VERSION@': threeVersion,
  };
  const page = template.replace(/@(CSS|MODULES_JSON|LOADER|THREE_VERSION)@/g, (key) => fill[key]);
  return page;
}

// The template as a C++ source: raw string pieces, each well below the
// length compilers accept for one literal.
function cppSource(page) {
  const delimiter = 'kovexpage';
  if (page.includes(`)${delimiter}"`)) throw new Error('the page holds the raw string delimiter');
  const pieces = [];
  const bytes = Buffer.from(page, 'utf8');
  for (let start = 0; start < bytes.length;) {
    let end = Math.min(start + 16000, bytes.length);
    while (end < bytes.length && (bytes[end] & 0xc0) === 0x80) --end;  // whole UTF-8 characters
    pieces.push(`R"${delimiter}(${bytes.subarray(start, end).toString('utf8')})${delimiter}"`);
    start = end;
  }
  return [
    '// Generated by viewer/build.mjs from viewer/src and three.js; do not edit.',
    '#include "KovexViewerPage.h"',
    '',
    'namespace {',
    'const char kPage[] =',
    pieces.join('\n'),
    ';',
    '}  // namespace',
    '',
    `std::string_view KovexViewerPageTemplate() { return {kPage, sizeof kPage - 1}; }`,
    '',
  ].join('\n');
}

const options = parseArguments(process.argv.slice(2));
let page = buildPage();
if (options.cpp) {
  mkdirSync(dirname(resolve(options.cpp)), { recursive: true });
  writeFileSync(options.cpp, cppSource(page));
}
if (options.glb) page = page.replace(MODEL_PLACEHOLDER, readFileSync(options.glb).toString('base64'));
mkdirSync(dirname(resolve(options.out)), { recursive: true });
writeFileSync(options.out, page);
