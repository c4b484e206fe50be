// Writes a small glTF binary in the shape the export gives the viewer: a
// root node with the unit and axis change, one node per occurrence with its
// extras, two views (one hides an occurrence and recolours another), a
// camera and a light. Geometry: boxes.
//
//   node make-fixture.mjs out.glb
//
// Beside it, out.tree.json and out.views.json say what kovex tree --json and
// kovex views --json would say of the same product, for check-page.mjs.
import { writeFileSync } from 'node:fs';

// A box of half sizes (x, y, z) around its centre, 24 vertices, 12 triangles.
function box(hx, hy, hz) {
  const positions = [];
  const normals = [];
  const indices = [];
  const faces = [
    [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [[-1, 0, 0], [0, 0, 1], [0, 1, 0]],
    [[0, 1, 0], [0, 0, 1], [1, 0, 0]], [[0, -1, 0], [1, 0, 0], [0, 0, 1]],
    [[0, 0, 1], [1, 0, 0], [0, 1, 0]], [[0, 0, -1], [0, 1, 0], [1, 0, 0]],
  ];
  const half = [hx, hy, hz];
  for (const [n, u, v] of faces) {
    const base = positions.length / 3;
    for (const [su, sv] of [[-1, -1], [1, -1], [1, 1], [-1, 1]]) {
      for (let k = 0; k < 3; ++k) positions.push((n[k] + su * u[k] + sv * v[k]) * half[k]);
      normals.push(...n);
    }
    indices.push(base, base + 1, base + 2, base, base + 2, base + 3);
  }
  return { positions, normals, indices };
}

const chunks = [];
let byteLength = 0;
const bufferViews = [];
const accessors = [];
function addAccessor(array, type, componentType, target, withBounds) {
  const bytes = Buffer.from(array.buffer);
  bufferViews.push({ buffer: 0, byteOffset: byteLength, byteLength: bytes.length, target });
  chunks.push(bytes);
  byteLength += bytes.length;
  while (byteLength % 4) { chunks.push(Buffer.alloc(1)); ++byteLength; }
  const accessor = { bufferView: bufferViews.length - 1, componentType, count: array.length / (type === 'VEC3' ? 3 : 1), type };
  if (withBounds) {
    accessor.min = [0, 1, 2].map((k) => Math.min(...array.filter((_, i) => i % 3 === k)));
    accessor.max = [0, 1, 2].map((k) => Math.max(...array.filter((_, i) => i % 3 === k)));
  }
  accessors.push(accessor);
  return accessors.length - 1;
}
function addMesh(name, shape, material) {
  const position = addAccessor(new Float32Array(shape.positions), 'VEC3', 5126, 34962, true);
  const normal = addAccessor(new Float32Array(shape.normals), 'VEC3', 5126, 34962, false);
  const indices = addAccessor(new Uint16Array(shape.indices), 'SCALAR', 5123, 34963, false);
  meshes.push({ name, primitives: [{ attributes: { POSITION: position, NORMAL: normal }, indices, material }] });
  return meshes.length - 1;
}
const linear = (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
const material = (name, rgb) => ({ name, pbrMetallicRoughness: { baseColorFactor: [...rgb.map(linear), 1], metallicFactor: 0, roughnessFactor: 0.5 } });
const materials = [material('grey', [0.5, 0.5, 0.52]), material('blue', [0.2, 0.35, 0.8]), material('orange', [0.95, 0.5, 0.1])];
const meshes = [];
const frameMesh = addMesh('Frame', box(60, 40, 5), 0);
const linkMesh = addMesh('Link', box(8, 8, 30), 1);
const toolMesh = addMesh('Tool', box(10, 10, 10), 2);

const attributes = (list) => list.map(([name, type, value]) => ({ name, type, value }));
const entity = (id, name, extra = {}) => ({ id, name, attributes: [], ...extra });
const references = {
  root: entity(1, 'Cell', { description: 'A test cell', version: 'A' }),
  frame: entity(2, 'Frame', { attributes: attributes([['Mass', 'double', '12.5'], ['Supplier', 'string', 'Works']]) }),
  arm: entity(3, 'ArmAssembly'),
  link: entity(4, 'Link', { attributes: attributes([['PartNumber', 'string', 'L-4']]) }),
  tool: entity(5, 'Tool', { description: 'Gripping tool' }),
};
const column = (m) => [m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, m[9], m[10], m[11], 1];
const nodes = [];
function occurrence(number, path, instance, reference, mesh, placement, triangles) {
  const node = {
    name: instance.name,
    extras: { kovex: { occurrence: number, path, instance, reference, representations: mesh === undefined ? [] : [{ id: 100 + number, triangles }] } },
  };
  if (mesh !== undefined) node.mesh = mesh;
  if (placement) node.matrix = column(placement);
  nodes.push(node);
  return nodes.length - 1;
}
// The root: millimetres to metres, z up to y up.
nodes.push({ name: 'Cell', matrix: [0.001, 0, 0, 0, 0, 0, -0.001, 0, 0, 0.001, 0, 0, 0, 0, 0, 1], children: [],
  extras: { kovex: { root: true, reference: references.root, unit: 'mm', unitScale: 0.001, up: 'y' } } });
const frame = occurrence(1, [10], entity(10, 'Frame.1', { attributes: attributes([['Torque', 'double', '4']]) }), references.frame, frameMesh, null, 12);
const arm = occurrence(2, [11], entity(11, 'Arm.1', { version: '2' }), references.arm, undefined, [1, 0, 0, 0, 1, 0, 0, 0, 1, 20, 0, 5], 0);
const link1 = occurrence(3, [11, 12], entity(12, 'Link.1'), references.link, linkMesh, [1, 0, 0, 0, 1, 0, 0, 0, 1, -25, 0, 30], 12);
const link2 = occurrence(4, [11, 13], entity(13, 'Link.2'), references.link, linkMesh, [1, 0, 0, 0, 1, 0, 0, 0, 1, 25, 0, 30], 12);
const tool = occurrence(5, [14], entity(14, 'Tool.1'), references.tool, toolMesh, [1, 0, 0, 0, 1, 0, 0, 0, 1, -40, 0, 15], 12);
nodes[arm].children = [link1, link2];
// The cameras and the light hang under the root node, in document units.
nodes.push({ name: 'Service', camera: 0, matrix: column([0.7071, 0.7071, 0, -0.4082, 0.4082, 0.8165, 0.5774, -0.5774, 0.5774, 200, -200, 200]) });
const camera = nodes.length - 1;
nodes.push({ name: 'Key light', extensions: { KHR_lights_punctual: { light: 0 } }, matrix: column([1, 0, 0, 0, 0.7071, 0.7071, 0, -0.7071, 0.7071, 0, 0, 300]) });
const light = nodes.length - 1;
nodes[0].children = [frame, arm, tool, camera, light];

const gltf = {
  asset: { version: '2.0', generator: 'viewer test fixture' },
  extensionsUsed: ['KHR_lights_punctual'],
  extensions: { KHR_lights_punctual: { lights: [{ type: 'directional', color: [1, 1, 1], intensity: 2 }] } },
  scene: 0,
  scenes: [{ nodes: [0], extras: { kovex: {
    background: { color: [0.2, 0.22, 0.3], graduated: false },
    views: [
      { index: 0, name: 'Service', description: 'Tool removed, second link marked', default: true, cameraNode: camera,
        properties: [{ occurrence: 5, hidden: true }, { occurrence: 4, color: [0.9, 0.1, 0.1, 1] }, { occurrence: 1, selectable: false }] },
      { index: 1, name: 'Moved', description: 'Arm moved aside', default: false, cameraNode: -1,
        properties: [{ occurrence: 2, matrix: [1, 0, 0, 0, 1, 0, 0, 0, 1, 20, 60, 5] }] },
    ],
    appliedView: -1,
  } } }],
  nodes,
  cameras: [{ type: 'perspective', perspective: { yfov: 0.7, znear: 0.01, zfar: 10 } }],
  meshes,
  materials,
  accessors,
  bufferViews,
  buffers: [{ byteLength }],
};

// The binary container: header, JSON chunk (padded with spaces), BIN chunk.
const json = Buffer.from(JSON.stringify(gltf));
const jsonChunk = Buffer.concat([json, Buffer.alloc((4 - (json.length % 4)) % 4, 0x20)]);
const binChunk = Buffer.concat(chunks);
const header = Buffer.alloc(12);
header.writeUInt32LE(0x46546c67, 0);
header.writeUInt32LE(2, 4);
header.writeUInt32LE(12 + 8 + jsonChunk.length + 8 + binChunk.length, 8);
const chunkHeader = (length, type) => { const b = Buffer.alloc(8); b.writeUInt32LE(length, 0); b.writeUInt32LE(type, 4); return b; };
writeFileSync(process.argv[2], Buffer.concat([header, chunkHeader(jsonChunk.length, 0x4e4f534a), jsonChunk, chunkHeader(binChunk.length, 0x004e4942), binChunk]));

const named = (id, name) => ({ id, name });
const treeJson = { root: named(1, 'Cell'), occurrences: [
  { depth: 1, instance: named(10, 'Frame.1'), reference: named(2, 'Frame') },
  { depth: 1, instance: named(11, 'Arm.1'), reference: named(3, 'ArmAssembly') },
  { depth: 2, instance: named(12, 'Link.1'), reference: named(4, 'Link') },
  { depth: 2, instance: named(13, 'Link.2'), reference: named(4, 'Link') },
  { depth: 1, instance: named(14, 'Tool.1'), reference: named(5, 'Tool') },
] };
const viewsJson = { views: [{ number: 0, name: 'Service', properties: [
  { occurrence: 5, path: 'Tool.1', graphicProperties: { visible: false } },
  { occurrence: 4, path: 'Arm.1/Link.2', graphicProperties: { color: { red: 0.9, green: 0.1, blue: 0.1, alpha: 1 } } },
] }] };
const stem = process.argv[2].replace(/\.glb$/, '');
writeFileSync(`${stem}.tree.json`, JSON.stringify(treeJson, null, 1));
writeFileSync(`${stem}.views.json`, JSON.stringify(viewsJson, null, 1));
writeFileSync(`${stem}.colours.json`, JSON.stringify({ 'Frame.1': [0.5, 0.5, 0.52], 'Arm.1/Link.1': [0.2, 0.35, 0.8] }, null, 1));
