// The properties panel: what the document says of the selected occurrence
// (its instance and its reference), its placement and its triangle count.
import { placementNumbers } from './model.js';

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function table(rows) {
  const body = element('table');
  for (const [name, value, type] of rows) {
    if (value === undefined || value === null || value === '') continue;
    const row = element('tr');
    const header = element('th', '', name);
    const cell = element('td', '', String(value));
    if (type) cell.append(' ', element('span', 'type', type));
    row.append(header, cell);
    body.append(row);
  }
  return body;
}

function entitySection(title, entity) {
  const section = [element('h3', '', title)];
  if (!entity) return section;
  section.push(table([
    ['Identifier', entity.id],
    ['Name', entity.name],
    ['Description', entity.description],
    ['Version', entity.version],
  ]));
  const attributes = Array.isArray(entity.attributes) ? entity.attributes : [];
  if (attributes.length) {
    section.push(element('h3', '', `${title} attributes`));
    section.push(table(attributes.map((attribute) => [attribute.name, attribute.value, attribute.type])));
  }
  return section;
}

function formatNumber(value) {
  const rounded = Math.abs(value) < 1e-12 ? 0 : value;
  return Number(rounded.toPrecision(6)).toString();
}

export function showProperties(container, occurrence) {
  if (!occurrence) {
    container.replaceChildren(element('p', 'hint', 'Select a part in the tree or in the 3D view.'));
    return;
  }
  const parts = [];
  const title = element('h3', 'selection-name', occurrence.isRoot ? occurrence.referenceName : occurrence.instanceName);
  parts.push(title);
  if (!occurrence.isRoot) {
    const said = (own, view, yes, no) => (view === null ? (own ? yes : no) : `${view ? yes : no} (by the view)`);
    parts.push(table([
      ['Occurrence', occurrence.number],
      ['Path', Array.isArray(occurrence.extras.path) ? occurrence.extras.path.join(' / ') : ''],
      ['Shown', said(!occurrence.documentHidden, occurrence.viewHidden === null ? null : !occurrence.viewHidden, 'yes', 'no, hidden')],
      ['Pickable', said(occurrence.documentSelectable, occurrence.viewSelectable, 'yes', 'no')],
    ]));
    parts.push(...entitySection('Instance', occurrence.extras.instance));
  }
  parts.push(...entitySection('Reference', occurrence.extras.reference));
  if (!occurrence.isRoot) {
    parts.push(element('h3', '', occurrence.viewMatrix ? 'Placement (moved by the view)' : 'Placement'));
    occurrence.object.updateMatrix();
    const m = placementNumbers(occurrence.object.matrix).map(formatNumber);
    const text = `${m.slice(0, 3).join('  ')}\n${m.slice(3, 6).join('  ')}\n${m.slice(6, 9).join('  ')}\n${m.slice(9).join('  ')}`;
    parts.push(element('div', 'matrix', text));
    parts.push(element('p', 'hint', 'Rotation column by column, then translation, in document units.'));
  }
  parts.push(element('h3', '', 'Geometry'));
  const representations = Array.isArray(occurrence.extras.representations) ? occurrence.extras.representations : [];
  parts.push(table([
    ['Triangles', occurrence.triangles().toLocaleString('en')],
    ...representations.map((rep) => [`ReferenceRep ${rep.id}`, `${Number(rep.triangles || 0).toLocaleString('en')} triangles`]),
  ]));
  container.replaceChildren(...parts);
}
