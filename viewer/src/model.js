// The product as the page knows it: the glTF scene loaded by three.js and,
// for every occurrence node, what the export wrote in its extras.
import { Matrix4 } from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

// The glTF binary written into the page as base64.
export function embeddedModel(elementId) {
  const text = document.getElementById(elementId).textContent.trim();
  if (!text || text.startsWith('@')) throw new Error('the page holds no product');
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text).buffer;
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes.buffer;
}

function parseGltf(buffer) {
  return new Promise((resolve, reject) => new GLTFLoader().parse(buffer, '', resolve, reject));
}

// One entry of the product tree: the root reference or an occurrence.
export class Occurrence {
  constructor(object, extras, parent) {
    this.object = object;
    this.extras = extras;
    this.number = extras.root ? null : extras.occurrence;
    this.parent = parent;
    this.children = [];
    this.depth = parent ? parent.depth + 1 : 0;
    this.meshes = [];
    this.baseMatrix = object.matrix.clone();
    this.shown = true;           // the visibility toggle of the tree
    this.documentHidden = Boolean(extras.hidden);        // the document hides it
    this.documentSelectable = extras.selectable !== false;  // the document lets it be picked
    this.viewHidden = null;      // what the view applied says of its visibility: true, false or nothing
    this.viewColor = null;       // colour override of the view applied, sRGB [r, g, b, a]
    this.viewSelectable = null;  // what the view applied says of picking it: true, false or nothing
    this.viewMatrix = false;     // the view applied moved it
  }

  get isRoot() { return this.number === null; }
  get hidden() { return this.viewHidden ?? this.documentHidden; }
  get selectable() { return this.viewSelectable ?? this.documentSelectable; }
  get instanceName() { return this.isRoot ? '' : (this.extras.instance?.name ?? this.object.name); }
  get referenceName() { return this.extras.reference?.name ?? ''; }
  get label() { return this.isRoot ? this.referenceName || this.object.name : this.instanceName; }

  triangles() {
    const representations = this.extras.representations;
    if (Array.isArray(representations) && representations.length)
      return representations.reduce((sum, rep) => sum + (Number(rep.triangles) || 0), 0);
    return this.meshes.reduce((sum, mesh) => {
      const geometry = mesh.geometry;
      const count = geometry.index ? geometry.index.count : geometry.attributes.position.count;
      return sum + Math.floor(count / 3);
    }, 0);
  }
}

// The meshes drawn for a node: the node itself, or the primitives three.js
// hangs under it (child meshes that are not occurrences of their own).
function meshesOf(object) {
  if (object.isMesh) return [object];
  return object.children.filter((child) => child.isMesh && !child.userData.kovex);
}

// Loads the glTF binary and indexes its occurrences in tree order (each
// after its parent).
export async function loadProduct(buffer) {
  performance.mark('kovex:decoded');
  const gltf = await parseGltf(buffer);
  performance.mark('kovex:gltf-parsed');
  const scene = gltf.scene;
  const nodeObjects = [];
  for (const [object, association] of gltf.parser.associations)
    if (association && association.nodes !== undefined && !nodeObjects[association.nodes]) nodeObjects[association.nodes] = object;

  const rootObject = scene.children.find((child) => child.userData.kovex?.root) ?? scene.children[0] ?? scene;
  const rootExtras = rootObject.userData.kovex ?? { root: true, reference: { name: rootObject.name } };
  const occurrences = [];
  const byNumber = new Map();
  const hiddenMeshes = [];
  // Depth first, parents before children, without recursion (deep trees).
  const stack = [[rootObject, null]];
  while (stack.length) {
    const [object, parent] = stack.pop();
    let entry = parent;
    const extras = object.userData.kovex;
    if (object === rootObject || (extras && extras.occurrence !== undefined)) {
      entry = new Occurrence(object, object === rootObject ? { ...rootExtras, root: true } : extras, parent);
      entry.meshes = meshesOf(object);
      if (parent) parent.children.push(entry);
      occurrences.push(entry);
      if (!entry.isRoot) byNumber.set(entry.number, entry);
      // A node the document hides carries no mesh but names it.
      if (extras?.hidden && Number.isInteger(extras.mesh) && entry.meshes.length === 0) hiddenMeshes.push(entry);
    }
    for (let i = object.children.length - 1; i >= 0; --i) stack.push([object.children[i], entry]);
  }
  for (const entry of hiddenMeshes) {
    const mesh = await gltf.parser.getDependency('mesh', entry.extras.mesh);
    const drawn = mesh.clone();
    entry.object.add(drawn);
    entry.meshes = drawn.isMesh ? [drawn] : meshesOf(drawn);
  }
  // Meshes the root's own geometry hangs on outside the root node, e.g. a sibling node.
  for (const child of scene.children)
    if (child !== rootObject && !child.isLight && !child.isCamera) occurrences[0].meshes.push(...meshesOf(child));

  const documentExtras = scene.userData.kovex ?? {};
  return {
    gltf,
    scene,
    root: occurrences[0],
    occurrences,
    byNumber,
    nodeObjects,
    views: Array.isArray(documentExtras.views) ? documentExtras.views : [],
    background: documentExtras.background ?? null,
    lights: Array.isArray(documentExtras.lights) ? documentExtras.lights : [],
    appliedView: Number.isInteger(documentExtras.appliedView) ? documentExtras.appliedView : -1,
  };
}

// The twelve numbers of a placement as the document writes them (the
// rotation column by column, then the translation) as a matrix.
export function placementMatrix(numbers) {
  const m = numbers.map(Number);
  return new Matrix4().fromArray([m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, m[9], m[10], m[11], 1]);
}

// The reverse: a matrix as the document's twelve numbers.
export function placementNumbers(matrix) {
  const e = matrix.elements;
  return [e[0], e[1], e[2], e[4], e[5], e[6], e[8], e[9], e[10], e[12], e[13], e[14]];
}
