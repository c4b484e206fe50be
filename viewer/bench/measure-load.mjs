// Measures a viewer page in headless Chromium (not a test): the time from
// the start of navigation until the page is ready (product decoded, parsed,
// batched, first frame drawn), and the mean time of a frame while orbiting.
//
//   node measure-load.mjs PAGE.html [RUNS=3]
import { statSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { openBrowser, watchedPage } from '../test/browser.mjs';

const [file, runsText = '3'] = process.argv.slice(2);
const url = pathToFileURL(file).href;
const { browser, close } = await openBrowser();
try {
  for (let run = 1; run <= Number(runsText); ++run) {
    const { page, problems } = await watchedPage(browser, url);
    await page.goto(url, { waitUntil: 'load', timeout: 600000 });
    await page.waitForFunction(() => document.body.dataset.ready || document.body.dataset.failed, { timeout: 600000, polling: 100 });
    const result = await page.evaluate(async () => {
      const viewer = window.kovexViewer;
      const ready = performance.now();
      const controls = viewer.stage.controls;
      const marks = performance.getEntriesByType('mark').map((m) => `${m.name.replace('kovex:', '')} ${Math.round(m.startTime)}`).join(', ');
      const renders = [];
      for (let i = 0; i < 5; ++i) {
        const before = performance.now();
        viewer.stage.render();
        renders.push(performance.now() - before);
      }
      const renderCall = Math.round(renders.sort((a, b) => a - b)[2] * 10) / 10;
      const frames = 5;
      const start = performance.now();
      for (let i = 0; i < frames; ++i) {
        viewer.stage.camera.position.applyAxisAngle(viewer.stage.camera.up, 0.02);
        controls.update();
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      const parsed = Math.round(performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd);
      return { ready: Math.round(ready), parsed, started: viewer.startedAt, built: viewer.startedAt + viewer.loadMs, frame: Math.round((performance.now() - start) / frames),
        occurrences: viewer.occurrenceCount, drawCalls: viewer.drawCalls(), marks, renderCall };
    });
    const memory = await page.metrics();
    console.log(`run ${run}: ${file} (${(statSync(file).size / 1e6).toFixed(1)} MB), ${result.occurrences} occurrences: `
      + `HTML parsed ${result.parsed} ms, viewer started ${result.started} ms, built ${result.built} ms, first frame shown ${result.ready} ms (${result.marks}); `
      + `orbit frame ${result.frame} ms, render call in JavaScript ${result.renderCall} ms, ${result.drawCalls} draw calls, JS heap ${(memory.JSHeapUsedSize / 1e6).toFixed(0)} MB`
      + (problems.length ? `; problems: ${problems.join('; ')}` : ''));
    await page.close();
  }
} finally {
  await close();
}
