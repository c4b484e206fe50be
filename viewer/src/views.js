// The document's views as a list; choosing one moves the camera to its
// viewpoint and applies its properties to the occurrences (hidden, colour,
// pickable, placement). "As modelled" takes every property back.
import { placementMatrix } from './model.js';

export function resetViewProperties(product) {
  for (const occurrence of product.occurrences) {
    occurrence.viewHidden = null;
    occurrence.viewColor = null;
    occurrence.viewSelectable = null;
    if (occurrence.viewMatrix) occurrence.baseMatrix.decompose(occurrence.object.position, occurrence.object.quaternion, occurrence.object.scale);
    occurrence.viewMatrix = false;
  }
}

export function applyViewProperties(product, view) {
  resetViewProperties(product);
  if (!view) return;
  for (const property of Array.isArray(view.properties) ? view.properties : []) {
    const occurrence = product.byNumber.get(property.occurrence);
    if (!occurrence) continue;
    if (property.hidden !== undefined) occurrence.viewHidden = Boolean(property.hidden);
    if (Array.isArray(property.color) && property.color.length >= 3) occurrence.viewColor = property.color;
    if (property.selectable !== undefined) occurrence.viewSelectable = Boolean(property.selectable);
    if (Array.isArray(property.matrix) && property.matrix.length === 12 && property.matrix.every((n) => Number.isFinite(Number(n)))) {
      placementMatrix(property.matrix).decompose(occurrence.object.position, occurrence.object.quaternion, occurrence.object.scale);
      occurrence.viewMatrix = true;
    }
  }
}

export class ViewList {
  constructor(container, views, onChoose) {
    this.container = container;
    this.items = [];
    const add = (index, name, description, isDefault) => {
      const item = document.createElement('li');
      item.dataset.view = String(index);
      item.append(name);
      if (isDefault) {
        const badge = document.createElement('span');
        badge.className = 'badge';
        badge.textContent = 'default';
        item.append(badge);
      }
      if (description) {
        const text = document.createElement('span');
        text.className = 'description';
        text.textContent = description;
        item.append(text);
      }
      item.addEventListener('click', () => onChoose(index));
      container.append(item);
      this.items.push(item);
    };
    container.replaceChildren();
    add(-1, 'As modelled', 'No view properties', false);
    views.forEach((view, i) => add(i, view.name || `View ${i + 1}`, view.description, Boolean(view.default)));
  }

  mark(index) {
    for (const item of this.items) item.classList.toggle('active', Number(item.dataset.view) === index);
  }
}
