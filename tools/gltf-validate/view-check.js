// Loads exports of the gripper (build/examples/product.kovex) in headless
// Chromium with three.js's GLTFLoader and MeshoptDecoder, as a web viewer
// does, and checks what a person would see: the upright gripper 0.12 m wide,
// normals on every mesh, the base plate's colour as the document gives it
// (unlit, 0.3 0.32 0.35 is 77 82 89), the default view's camera in metres.
// Usage: view-check.js FILE.glb... ; exits 1 when a check fails.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const root = __dirname;
const userData = fs.mkdtempSync(path.join(require('os').tmpdir(), 'kovex-chromium-'));
const files = process.argv.slice(2);
const types = { '.js': 'text/javascript', '.html': 'text/html', '.glb': 'model/gltf-binary', '.gltf': 'model/gltf+json', '.bin': 'application/octet-stream' };
const server = http.createServer((request, response) => {
  const url = decodeURIComponent(request.url.split('?')[0]);
  if (url === '/index.html') {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end(page);
    return;
  }
  const file = url.startsWith('/files/') ? '/' + url.slice(7) : path.join(root, url);
  fs.readFile(file, (error, data) => {
    if (error) { response.writeHead(404); response.end(); return; }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(data);
  });
});
const page = `<!doctype html><html><body><canvas id="c" width="64" height="64"></canvas>
<script type="importmap">{"imports": {"three": "/node_modules/three/build/three.module.js", "three/addons/": "/node_modules/three/examples/jsm/"}}</script>
<script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { MeshoptDecoder } from 'three/addons/libs/meshopt_decoder.module.js';
window.inspect = async (url) => {
  const loader = new GLTFLoader();
  loader.setMeshoptDecoder(MeshoptDecoder);
  const gltf = await loader.loadAsync(url);
  const scene = gltf.scene;
  scene.updateMatrixWorld(true);
  const box = new THREE.Box3().setFromObject(scene);
  const size = box.getSize(new THREE.Vector3()), centre = box.getCenter(new THREE.Vector3());
  let meshes = 0, instances = 0, lights = 0, withNormals = 0;
  scene.traverse((o) => {
    if (o.isInstancedMesh) instances += o.count;
    if (o.isMesh) { meshes++; if (o.geometry.attributes.normal) withNormals++; }
    if (o.isLight) lights++;
  });
  // Unlit, seen from below: the middle of the picture is the base plate's underside.
  const renderer = new THREE.WebGLRenderer({ canvas: document.getElementById('c'), preserveDrawingBuffer: true });
  scene.traverse((o) => { if (o.isMesh) o.material = new THREE.MeshBasicMaterial({ color: o.material.color }); });
  const camera = new THREE.OrthographicCamera(-size.x, size.x, size.x, -size.x, 0.001, 10);
  camera.position.set(centre.x, box.min.y - 1, centre.z);
  camera.up.set(0, 0, 1);
  camera.lookAt(centre);
  renderer.render(scene, camera);
  const gl = renderer.getContext(), pixel = new Uint8Array(4);
  gl.readPixels(32, 32, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  const view = gltf.cameras[0];
  const world = new THREE.Vector3(), q = new THREE.Quaternion(), s = new THREE.Vector3();
  if (view) view.matrixWorld.decompose(world, q, s);
  return { size: size.toArray(), centre: centre.toArray(), meshes, withNormals, instances, lights,
           cameras: gltf.cameras.length, rootName: scene.children[0] && scene.children[0].name,
           cameraPosition: world.toArray(), cameraScale: s.toArray(), cameraNear: view && view.near, cameraFar: view && view.far,
           centrePixel: Array.from(pixel) };
};
window.ready = true;
</script></body></html>`;
function near(a, b, tolerance) {
  return a.length === b.length && a.every((value, i) => Math.abs(value - b[i]) <= tolerance);
}

// What the gripper must look like in a viewer.
function problems(result) {
  const found = [];
  if (!near(result.size, [0.12, 0.08, 0.06], 1e-6)) found.push(`size ${result.size}, not 0.12 x 0.08 x 0.06 m with +Y up`);
  if (result.rootName !== 'Gripper') found.push(`root node ${result.rootName}`);
  if (result.meshes === 0 || result.withNormals !== result.meshes) found.push(`${result.withNormals} of ${result.meshes} meshes with normals`);
  if (!near(result.centrePixel.slice(0, 3), [77, 82, 89], 2)) found.push(`base plate drawn ${result.centrePixel}, not 77 82 89`);
  if (result.cameras !== 1 || !near(result.cameraPosition, [0.18, 0.16, 0.22], 1e-6)) found.push(`camera at ${result.cameraPosition}`);
  if (!near(result.cameraScale, [1, 1, 1], 1e-6)) found.push(`camera scaled ${result.cameraScale}`);
  if (Math.abs(result.cameraNear - 0.01) > 1e-9 || Math.abs(result.cameraFar - 2) > 1e-9) found.push(`camera planes ${result.cameraNear} ${result.cameraFar}`);
  if (result.lights !== 2) found.push(`${result.lights} lights`);
  return found;
}
server.listen(0, async () => {
  const port = server.address().port;
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--user-data-dir=' + userData,
                '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
  if (process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', args });
  const tab = await browser.newPage();
  await tab.goto(`http://127.0.0.1:${port}/index.html`);
  await tab.waitForFunction('window.ready === true');
  let failed = false;
  for (const file of files) {
    const result = await tab.evaluate((url) => window.inspect(url), '/files' + path.resolve(file));
    const found = problems(result);
    console.log(`${file}: ${found.length ? found.join('; ') : 'looks right'} ` +
                `(${result.size.join(' x ')} m, ${result.meshes} meshes, ${result.instances} instances)`);
    failed = failed || found.length > 0;
  }
  await browser.close();
  server.close();
  fs.rmSync(userData, { recursive: true, force: true });
  process.exit(failed ? 1 : 0);
});
