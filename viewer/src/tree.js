// The product tree panel: one row per occurrence under the root reference,
// instance name and reference name, with a toggle to expand or collapse and
// a check box for visibility. Only the rows in sight are in the document,
// so that a tree of many occurrences scrolls as fast as a short one.
const ROW_HEIGHT = 22;
const EXPAND_ALL_UP_TO = 500;  // occurrences; larger trees open one level

export class ProductTree {
  constructor(container, product, { onSelect, onShow }) {
    this.container = container;
    this.product = product;
    this.onSelect = onSelect;
    this.onShow = onShow;
    this.expanded = new Set();
    this.selected = null;
    this.expanded.add(product.root);
    if (product.occurrences.length <= EXPAND_ALL_UP_TO)
      for (const occurrence of product.occurrences) if (occurrence.children.length) this.expanded.add(occurrence);
    this.space = document.createElement('div');
    this.space.className = 'tree-space';
    container.replaceChildren(this.space);
    container.addEventListener('scroll', () => this.draw());
    container.addEventListener('click', (event) => this.click(event));
    container.addEventListener('keydown', (event) => this.key(event));
    new ResizeObserver(() => this.draw()).observe(container);
    this.layout();
  }

  // The rows in order: each occurrence whose parents are all expanded.
  layout() {
    this.rows = [];
    // Without recursion, for trees deeper than the call stack.
    const stack = [this.product.root];
    while (stack.length) {
      const occurrence = stack.pop();
      this.rows.push(occurrence);
      if (this.expanded.has(occurrence))
        for (let i = occurrence.children.length - 1; i >= 0; --i) stack.push(occurrence.children[i]);
    }
    this.space.style.height = `${this.rows.length * ROW_HEIGHT}px`;
    this.draw();
  }

  draw() {
    const first = Math.max(0, Math.floor(this.container.scrollTop / ROW_HEIGHT) - 10);
    const last = Math.min(this.rows.length, first + Math.ceil(this.container.clientHeight / ROW_HEIGHT) + 20);
    const rows = [];
    for (let i = first; i < last; ++i) rows.push(this.row(this.rows[i], i));
    this.space.replaceChildren(...rows);
  }

  row(occurrence, index) {
    const row = document.createElement('div');
    row.className = 'row';
    row.setAttribute('role', 'treeitem');
    row.style.top = `${index * ROW_HEIGHT}px`;
    row.style.paddingLeft = `${4 + occurrence.depth * 14}px`;
    row.dataset.index = String(index);
    if (!occurrence.isRoot) row.dataset.occurrence = String(occurrence.number);
    if (occurrence === this.selected) row.classList.add('selected');
    if (!occurrence.shown || occurrence.hidden) row.classList.add('hidden');
    const toggle = document.createElement('span');
    toggle.className = 'toggle';
    if (occurrence.children.length) {
      const open = this.expanded.has(occurrence);
      toggle.textContent = open ? '▾' : '▸';
      row.setAttribute('aria-expanded', String(open));
    }
    const visibility = document.createElement('input');
    visibility.type = 'checkbox';
    visibility.className = 'visibility';
    visibility.checked = occurrence.shown;
    visibility.title = 'Show or hide';
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = occurrence.label;
    row.append(toggle, visibility, name);
    if (!occurrence.isRoot && occurrence.referenceName) {
      const reference = document.createElement('span');
      reference.className = 'reference';
      reference.textContent = `(${occurrence.referenceName})`;
      row.append(reference);
    }
    return row;
  }

  click(event) {
    const row = event.target.closest('.row');
    if (!row) return;
    const occurrence = this.rows[Number(row.dataset.index)];
    if (event.target.classList.contains('toggle')) {
      this.toggle(occurrence);
    } else if (event.target.classList.contains('visibility')) {
      occurrence.shown = event.target.checked;
      this.draw();
      this.onShow(occurrence);
    } else {
      this.onSelect(occurrence);
    }
  }

  key(event) {
    if (!this.selected) return;
    const at = this.rows.indexOf(this.selected);
    const moves = { ArrowDown: at + 1, ArrowUp: at - 1 };
    if (event.key in moves && this.rows[moves[event.key]]) {
      this.onSelect(this.rows[moves[event.key]]);
    } else if (event.key === 'ArrowRight' && !this.expanded.has(this.selected)) {
      this.toggle(this.selected);
    } else if (event.key === 'ArrowLeft' && this.expanded.has(this.selected)) {
      this.toggle(this.selected);
    } else {
      return;
    }
    event.preventDefault();
  }

  toggle(occurrence) {
    if (!occurrence.children.length) return;
    if (this.expanded.has(occurrence)) this.expanded.delete(occurrence);
    else this.expanded.add(occurrence);
    this.layout();
  }

  // Marks the row of the occurrence, opening its parents and scrolling it into sight.
  select(occurrence) {
    this.selected = occurrence;
    if (occurrence) {
      let opened = false;
      for (let o = occurrence.parent; o; o = o.parent) if (!this.expanded.has(o)) { this.expanded.add(o); opened = true; }
      if (opened) this.layout();
      const index = this.rows.indexOf(occurrence);
      const top = index * ROW_HEIGHT;
      if (top < this.container.scrollTop || top + ROW_HEIGHT > this.container.scrollTop + this.container.clientHeight)
        this.container.scrollTop = top - this.container.clientHeight / 2;
    }
    this.draw();
  }
}
