// The viewer page: loads the product written into the page and ties the 3D
// view, the product tree, the properties panel and the view list together.
// window.kovexViewer answers what a script driving the page asks (tests).
import { embeddedModel, loadProduct } from './model.js';
import { showProperties } from './properties.js';
import { Stage } from './stage.js';
import { ProductTree } from './tree.js';
import { applyViewProperties, ViewList } from './views.js';

export async function start() {
  const began = performance.now();
  const status = document.getElementById('status');
  const product = await loadProduct(embeddedModel('kovex-model'));
  performance.mark('kovex:product-loaded');
  const title = product.root.referenceName || product.root.object.name || 'Kovex product';
  document.title = title;
  document.getElementById('title').textContent = title;

  const stage = new Stage(document.getElementById('viewport'), product);
  performance.mark('kovex:stage-built');
  const properties = document.getElementById('properties');
  let selected = null;
  let activeView = -1;

  const select = (occurrence) => {
    selected = occurrence;
    stage.setSelection(occurrence ? [occurrence] : []);
    tree.select(occurrence);
    showProperties(properties, occurrence);
  };
  const tree = new ProductTree(document.getElementById('tree'), product, {
    onSelect: select,
    onShow: () => stage.refresh(),
  });
  stage.onPick = select;

  const chooseView = (index) => {
    const view = index >= 0 ? product.views[index] : null;
    applyViewProperties(product, view);
    stage.refresh();
    const cameraObject = view && Number.isInteger(view.cameraNode) ? product.nodeObjects[view.cameraNode] : null;
    const camera = cameraObject && (cameraObject.isCamera ? cameraObject : cameraObject.children.find((c) => c.isCamera));
    if (camera) stage.lookThrough(camera);
    else if (view || index === -1) stage.fit();
    activeView = index;
    viewList.mark(index);
    tree.draw();
    if (selected) showProperties(properties, selected);
  };
  const viewList = new ViewList(document.getElementById('views'), product.views, chooseView);

  const fitAll = () => stage.fit();
  document.getElementById('fit-all').addEventListener('click', fitAll);
  window.addEventListener('keydown', (event) => {
    if ((event.key === 'f' || event.key === 'F') && !event.ctrlKey && !event.metaKey && event.target === document.body) fitAll();
  });

  // The starting camera: the document's default view, else the whole product.
  stage.fit();
  const defaultView = product.views.findIndex((view) => view.default);
  chooseView(defaultView >= 0 ? defaultView : product.appliedView >= 0 && product.appliedView < product.views.length ? product.appliedView : -1);

  const loadMs = Math.round(performance.now() - began);
  const count = product.occurrences.length - 1;
  status.textContent = `${count.toLocaleString('en')} occurrences`;
  window.kovexViewer = {
    product,
    stage,
    startedAt: Math.round(began),  // ms after navigation began
    loadMs,                         // ms from then until the panels and batches were built
    occurrenceCount: count,
    // An occurrence's instance names from the root down ("JawAssembly.1/Pad.1"), and back.
    pathOf: (number) => {
      const names = [];
      for (let o = product.byNumber.get(number); o && !o.isRoot; o = o.parent) names.unshift(o.instanceName);
      return names.join('/');
    },
    numberOf: (path) => product.occurrences.find((o) => !o.isRoot && window.kovexViewer.pathOf(o.number) === path)?.number ?? null,
    selected: () => (selected ? selected.number : null),
    activeView: () => activeView,
    chooseView,
    fitAll,
    pickAt: (x, y) => stage.pickAt(x, y)?.number ?? null,
    drawnAt: (x, y) => stage.pickAt(x, y, true)?.number ?? null,
    screenPointOf: (number) => stage.screenPointOf(product.byNumber.get(number)),
    shownColor: (number) => {
      const occurrence = product.byNumber.get(number);
      const members = stage.memberOfOccurrence.get(occurrence) ?? [];
      return { visible: Boolean(stage.effectiveVisible.get(occurrence)), colors: members.map((m) => m.batch.getColorAt(m.index, m.baseColor.clone()).getStyle()) };
    },
    drawCalls: () => stage.renderer.info.render.calls,
  };
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  document.body.dataset.ready = 'true';
}
