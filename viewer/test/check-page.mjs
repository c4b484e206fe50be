// Opens a kovex view page in headless Chromium and checks what a person
// would see, against what the kovex tool reports of the same document:
//
//   node check-page.mjs (--page PAGE.html | --url URL) --tree TREE.json --views VIEWS.json
//                       [--colours COLOURS.json] [--screenshot OUT.png]
//
// TREE.json and VIEWS.json are the outputs of "kovex tree --json" and
// "kovex views --json"; COLOURS.json maps instance paths ("A.1/B.1") to the
// document's sRGB colour of that part. Prints one line per check and ends
// with "N passed, N failed"; exits 1 when a check failed.
import { readFileSync, writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { openBrowser, watchedPage } from './browser.mjs';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const tree = JSON.parse(readFileSync(args.tree, 'utf8'));
const views = JSON.parse(readFileSync(args.views, 'utf8')).views ?? [];
const colours = args.colours ? JSON.parse(readFileSync(args.colours, 'utf8')) : {};
const pageUrl = args.url ?? pathToFileURL(args.page).href;

let passed = 0;
let failed = 0;
function check(name, ok, detail = '') {
  if (ok) ++passed;
  else ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? `: ${detail}` : ''}`);
}

// The instance-name paths of the tool's tree ("JawAssembly.1/Pad.1"), in order.
function treePaths() {
  const stack = [];
  return tree.occurrences.map((occurrence) => {
    stack.length = occurrence.depth - 1;
    stack.push(occurrence.instance.name);
    return stack.join('/');
  });
}

// In the page: each occurrence's number, path of instance names and reference name.
function pageOccurrences() {
  const viewer = window.kovexViewer;
  return viewer.product.occurrences.filter((o) => !o.isRoot)
    .map((o) => ({ number: o.number, path: viewer.pathOf(o.number), reference: o.referenceName }));
}

// In the page: the occurrence drawn (or picked) at each point of a grid over
// the canvas, where the points a few pixels around show the same occurrence
// (no edges, where pixels blend).
function pickGrid(step, picking) {
  const canvas = document.querySelector('#viewport canvas');
  const rect = canvas.getBoundingClientRect();
  const points = {};
  for (let y = step / 2; y < rect.height; y += step) {
    for (let x = step / 2; x < rect.width; x += step) {
      const number = picking ? window.kovexViewer.pickAt(x, y) : window.kovexViewer.drawnAt(x, y);
      if (number === null) continue;
      const around = [[-3, -3], [3, -3], [-3, 3], [3, 3]].map(([dx, dy]) => window.kovexViewer.drawnAt(x + dx, y + dy));
      if (around.some((n) => n !== number)) continue;
      (points[number] ??= []).push([Math.round(rect.left + x), Math.round(rect.top + y)]);
    }
  }
  return points;
}

// In the page: the sRGB colours of a PNG screenshot at the given points.
async function samplePixels(png, points) {
  const image = new Image();
  image.src = `data:image/png;base64,${png}`;
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = image.width;
  canvas.height = image.height;
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  const data = context.getImageData(0, 0, image.width, image.height).data;
  const colours = new Set();
  for (let i = 0; i < data.length; i += 4 * 7) colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
  const at = (x, y) => { const i = (y * image.width + x) * 4; return [data[i], data[i + 1], data[i + 2]]; };
  return { distinct: colours.size, samples: Object.fromEntries(Object.entries(points).map(([k, list]) => [k, list.map(([x, y]) => at(x, y))])) };
}

// The direction of a colour: its components over the largest.
function chroma(rgb) {
  const top = Math.max(...rgb, 1e-6);
  return rgb.map((c) => c / top);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const { browser, close } = await openBrowser();
try {
  const { page, problems } = await watchedPage(browser, pageUrl);
  await page.goto(pageUrl, { waitUntil: 'load', timeout: 120000 });
  await page.waitForFunction(() => document.body.dataset.ready || document.body.dataset.failed, { timeout: 120000 });
  check('the page starts', await page.evaluate(() => document.body.dataset.ready === 'true'),
    await page.evaluate(() => document.getElementById('status').textContent));

  const expected = treePaths();
  const occurrences = await page.evaluate(pageOccurrences);
  const byPath = new Map(occurrences.map((o) => [o.path, o]));
  const sceneNodes = await page.evaluate(() => {
    let count = 0;
    window.kovexViewer.product.scene.traverse((object) => { if (object.userData.kovex?.occurrence !== undefined) ++count; });
    return count;
  });
  check('the scene holds one node per occurrence', sceneNodes === expected.length, `${sceneNodes} nodes, ${expected.length} occurrences`);
  check('the page knows the document\'s occurrences, in order', JSON.stringify(occurrences.map((o) => o.path)) === JSON.stringify(expected));

  // The tree as drawn: instance names, reference names and depths of the rows.
  const rows = await page.$$eval('#tree .row[data-occurrence]', (list) => list.map((row) => ({
    number: Number(row.dataset.occurrence),
    name: row.querySelector('.name').textContent,
    reference: row.querySelector('.reference')?.textContent ?? '',
    indent: parseFloat(row.style.paddingLeft),
  })));
  const wanted = tree.occurrences.map((o) => `${o.instance.name} (${o.reference.name})`);
  check('the tree holds the document\'s occurrences', JSON.stringify(rows.map((r) => `${r.name} ${r.reference}`)) === JSON.stringify(wanted),
    `${rows.length} rows, ${wanted.length} occurrences`);

  // A click on a tree row selects that occurrence and shows its name.
  const target = expected.at(-1);
  const targetNumber = byPath.get(target)?.number;
  const before = await page.evaluate((n) => window.kovexViewer.shownColor(n), targetNumber);
  await page.click(`#tree .row[data-occurrence="${targetNumber}"] .name`);
  const shown = await page.evaluate(() => ({
    selected: window.kovexViewer.selected(),
    name: document.querySelector('#properties .selection-name')?.textContent,
    marked: [...document.querySelectorAll('#tree .row.selected')].map((row) => Number(row.dataset.occurrence)),
  }));
  const targetName = target.split('/').at(-1);
  check('a click on a tree row selects it', shown.selected === targetNumber && shown.marked.join() === String(targetNumber));
  check('the properties panel shows the selection\'s name', shown.name === targetName, shown.name);
  const highlighted = await page.evaluate((n) => window.kovexViewer.shownColor(n), targetNumber);
  check('the selection is highlighted in 3D', highlighted.colors.length > 0 &&
    highlighted.colors.every((c) => c !== before.colors[0] && c === highlighted.colors[0]), `${before.colors[0]} to ${highlighted.colors[0]}`);

  // Views: "As modelled" takes the view's properties back, the default view applies them.
  // The tool lists the default view first, as number 0.
  const defaultIndex = views.findIndex((v) => v.number === 0);
  const viewProperties = defaultIndex >= 0 ? views[defaultIndex].properties : [];
  const coloured = viewProperties.filter((p) => p.graphicProperties?.color && byPath.get(p.path));
  const hidden = viewProperties.filter((p) => p.graphicProperties?.visible === false && byPath.get(p.path));
  const state = () => page.evaluate((list) => list.map((path) => window.kovexViewer.shownColor(window.kovexViewer.numberOf(path))),
    [...coloured, ...hidden].map((p) => p.path));
  await page.click('#views li[data-view="-1"]');
  const asModelled = await state();
  await page.click(`#views li[data-view="${defaultIndex}"]`);
  const inView = await state();
  check('the default view is in the list', defaultIndex >= 0 && await page.$eval(`#views li[data-view="${defaultIndex}"]`, (li) => li.classList.contains('active')));
  const cssOf = (c) => `rgb(${Math.round(c.red * 255)},${Math.round(c.green * 255)},${Math.round(c.blue * 255)})`;
  coloured.forEach((property, i) => {
    const want = cssOf(property.graphicProperties.color);
    const got = inView[i].colors;
    check(`the default view colours ${property.path}`, got.length > 0 && got.every((c) => c === want) && asModelled[i].colors.every((c) => c !== want), `${got.join(' ')}, want ${want}`);
  });
  hidden.forEach((property, j) => {
    const i = coloured.length + j;
    check(`the default view hides ${property.path}`, inView[i].visible === false && asModelled[i].visible === true);
  });
  check('the default view has properties the page shows', coloured.length + hidden.length > 0, `${coloured.length} colours, ${hidden.length} hidden`);

  // Picking in 3D selects the row of what is under the pointer.
  const pickable = Object.entries(await page.evaluate(pickGrid, 6, true)).sort((a, b) => b[1].length - a[1].length)[0];
  if (pickable) {
    const [number, points] = pickable;
    const [x, y] = points[Math.floor(points.length / 2)];
    await page.mouse.click(x, y);
    const picked = await page.evaluate(() => ({ selected: window.kovexViewer.selected(), marked: [...document.querySelectorAll('#tree .row.selected')].map((r) => Number(r.dataset.occurrence)) }));
    check('a click in 3D selects the occurrence and its row', picked.selected === Number(number) && picked.marked.includes(Number(number)));
  } else {
    check('a click in 3D selects the occurrence and its row', false, 'nothing to pick');
  }
  // A click on the background clears the selection before the screenshot.
  const rect = await page.$eval('#viewport canvas', (c) => { const r = c.getBoundingClientRect(); return { x: r.left, y: r.top }; });
  await page.mouse.click(rect.x + 3, rect.y + 3);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

  const grid = await page.evaluate(pickGrid, 6, false);
  const png = await page.screenshot({ encoding: 'base64' });
  if (args.screenshot) writeFileSync(args.screenshot, Buffer.from(png, 'base64'));
  const samples = await page.evaluate(samplePixels, png, grid);
  check('the screenshot is not blank', samples.distinct > 64, `${samples.distinct} colours`);
  const paths = new Map(occurrences.map((o) => [String(o.number), o.path]));
  let compared = 0;
  for (const [number, pixels] of Object.entries(samples.samples)) {
    const path = paths.get(number);
    const property = coloured.find((p) => p.path === path);
    const want = property ? [property.graphicProperties.color.red, property.graphicProperties.color.green, property.graphicProperties.color.blue] : colours[path];
    if (!want || pixels.length < 4) continue;
    ++compared;
    const got = [0, 1, 2].map((k) => median(pixels.map((p) => p[k])));
    const difference = Math.max(...chroma(got).map((c, k) => Math.abs(c - chroma(want)[k])));
    check(`the screenshot shows the document's colour of ${path}`, difference < 0.2,
      `${pixels.length} pixels, median rgb(${got.join(',')}), document rgb(${want.map((c) => Math.round(c * 255)).join(',')})`);
  }
  check('the screenshot shows parts of known colours', compared >= Math.min(3, Object.keys(colours).length + coloured.length), `${compared} compared`);
  check('no console error, page error or request outside the page', problems.length === 0, problems.join('; '));
} finally {
  await close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
