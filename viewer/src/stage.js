// The 3D view: renderer, camera and orbit controls, the document's
// background and lights, and the product drawn in batches: every mesh of
// every occurrence that shares a geometry and a material with others is one
// instance of one InstancedMesh, so that a product of many occurrences costs
// a few draw calls. The glTF scene with its occurrence nodes is kept beside
// the drawn scene, not walked at every frame; each instance takes its node's
// world matrix when something changes.
import {
  AmbientLight, Box3, Color, DirectionalLight, HemisphereLight, InstancedMesh, Matrix4, PerspectiveCamera,
  Raycaster, Scene, SRGBColorSpace, Sphere, Vector2, Vector3, WebGLRenderer,
} from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';

const HIDDEN_LAYER = 1;  // the layer of the occurrence nodes' own meshes, which the camera does not draw
const HIGHLIGHT = new Color(0.05, 0.75, 1.0);
const ZERO = new Matrix4().makeScale(0, 0, 0);

function srgb(rgb) {
  return new Color().setRGB(Number(rgb[0]), Number(rgb[1]), Number(rgb[2]), SRGBColorSpace);
}

function cssColor(color) {
  return `#${color.getHexString(SRGBColorSpace)}`;
}

export class Stage {
  constructor(container, product) {
    this.container = container;
    this.product = product;
    this.scene = new Scene();
    this.renderer = new WebGLRenderer({ antialias: true, alpha: true, preserveDrawingBuffer: true });
    this.renderer.setPixelRatio(window.devicePixelRatio || 1);
    container.appendChild(this.renderer.domElement);
    this.camera = new PerspectiveCamera(40, 1, 0.001, 1000);
    this.controls = new OrbitControls(this.camera, this.renderer.domElement);
    this.controls.screenSpacePanning = true;
    this.controls.addEventListener('change', () => {
      this.updateClipping();
      this.requestRender();
    });
    this.selection = new Set();
    this.onPick = null;
    this.applyBackground(product.background);
    this.addLights();
    this.buildBatches();
    new ResizeObserver(() => this.resize()).observe(container);
    this.resize();
    this.listenForPicks();
  }

  // Flat: the canvas is cleared with the colour. Graduated: the canvas is
  // transparent over a gradient from a lighter shade at the top to the colour.
  applyBackground(background) {
    const color = background?.color ? srgb(background.color) : new Color().setRGB(0.85, 0.87, 0.9, SRGBColorSpace);
    const graduated = background ? Boolean(background.graduated) : true;
    if (graduated) {
      const top = color.clone().lerp(new Color(1, 1, 1), 0.65);
      const bottom = color.clone().multiplyScalar(0.8);
      this.container.style.background = `linear-gradient(to bottom, ${cssColor(top)}, ${cssColor(color)} 60%, ${cssColor(bottom)})`;
      this.renderer.setClearColor(0x000000, 0);
    } else {
      this.container.style.background = cssColor(color);
      this.renderer.setClearColor(color, 1);
    }
    this.background = { color: [...color.toArray()], graduated };
  }

  // The document's lights come with the glTF scene; a soft fill keeps the
  // sides they miss readable, and a product without lights gets a key light
  // that follows the camera.
  addLights() {
    const lights = [];
    this.product.scene.updateMatrixWorld(true);
    this.product.scene.traverse((object) => { if (object.isLight) lights.push(object); });
    // Into the drawn scene, where they are, with the targets that aim the directional ones.
    for (const light of lights) {
      this.scene.attach(light);
      if (light.target) this.scene.attach(light.target);
    }
    // An ambient light has no glTF form; the scene's extras list it.
    for (const light of this.product.lights) {
      if (light.kind !== 'ambient') continue;
      this.scene.add(new AmbientLight(srgb(Array.isArray(light.color) ? light.color : [1, 1, 1]), Number(light.intensity ?? 1)));
      lights.push(light);
    }
    const documentLights = lights.length;
    this.scene.add(new HemisphereLight(0xffffff, 0x8d8d8d, documentLights ? 1.6 : 1.2));
    this.scene.add(new AmbientLight(0xffffff, 0.4));
    if (!documentLights) {
      const key = new DirectionalLight(0xffffff, 2.2);
      key.position.set(0.5, 1, 2);
      this.camera.add(key);
      this.scene.add(this.camera);
    }
    this.documentLights = documentLights;
  }

  buildBatches() {
    this.product.scene.updateMatrixWorld(true);
    const groups = new Map();
    for (const occurrence of this.product.occurrences) {
      for (const mesh of occurrence.meshes) {
        mesh.layers.set(HIDDEN_LAYER);
        const key = `${mesh.geometry.uuid}/${mesh.material.uuid}`;
        let group = groups.get(key);
        if (!group) groups.set(key, (group = { geometry: mesh.geometry, material: mesh.material, members: [] }));
        group.members.push({ occurrence, mesh });
      }
    }
    this.batches = [];
    this.memberOfOccurrence = new Map();
    for (const group of groups.values()) {
      // The material's colour moves to the instances, so that one instance can be recoloured.
      const material = group.material.clone();
      const baseColor = group.material.color ? group.material.color.clone() : new Color(1, 1, 1);
      if (material.color) material.color.set(1, 1, 1);
      const batch = new InstancedMesh(group.geometry, material, group.members.length);
      batch.frustumCulled = false;
      batch.userData.members = group.members;
      group.members.forEach((member, index) => {
        member.baseColor = baseColor;
        member.batch = batch;
        member.index = index;
        if (!this.memberOfOccurrence.has(member.occurrence)) this.memberOfOccurrence.set(member.occurrence, []);
        this.memberOfOccurrence.get(member.occurrence).push(member);
        batch.setColorAt(index, baseColor);
      });
      this.batches.push(batch);
      this.scene.add(batch);
    }
    this.refresh();
  }

  // Recomputes every instance's colour and, unless only the colours
  // changed (a new selection), its placement and visibility, from the
  // occurrences' state, parents before children.
  refresh(coloursOnly = false) {
    const visible = new Map();
    const color = new Map();
    const selected = new Map();
    for (const occurrence of this.product.occurrences) {
      const parent = occurrence.parent;
      visible.set(occurrence, (!parent || visible.get(parent)) && occurrence.shown && !occurrence.hidden);
      color.set(occurrence, occurrence.viewColor ? srgb(occurrence.viewColor) : (parent ? color.get(parent) : null));
      selected.set(occurrence, this.selection.has(occurrence) || (parent ? selected.get(parent) : false));
    }
    this.effectiveVisible = visible;
    if (!coloursOnly) this.product.scene.updateMatrixWorld(true);
    for (const batch of this.batches) {
      batch.userData.members.forEach((member, index) => {
        const occurrence = member.occurrence;
        if (!coloursOnly) batch.setMatrixAt(index, visible.get(occurrence) ? member.mesh.matrixWorld : ZERO);
        batch.setColorAt(index, selected.get(occurrence) ? HIGHLIGHT : (color.get(occurrence) ?? member.baseColor));
      });
      batch.instanceColor.needsUpdate = true;
      if (coloursOnly) continue;
      batch.instanceMatrix.needsUpdate = true;
      batch.computeBoundingSphere();
      batch.computeBoundingBox();
    }
    if (!coloursOnly) this.sphere = this.bounds();
    this.requestRender();
  }

  setSelection(occurrences) {
    this.selection = new Set(occurrences);
    this.refresh(true);
  }

  // The bounds of what is shown (of the given occurrences, else of all).
  bounds(occurrences) {
    const box = new Box3();
    const meshBox = new Box3();
    const wanted = occurrences ? new Set(occurrences) : null;
    const inside = (occurrence) => {
      for (let o = occurrence; o; o = o.parent) if (wanted.has(o)) return true;
      return false;
    };
    for (const [occurrence, members] of this.memberOfOccurrence) {
      if (!this.effectiveVisible.get(occurrence) || (wanted && !inside(occurrence))) continue;
      for (const member of members) {
        if (!member.mesh.geometry.boundingBox) member.mesh.geometry.computeBoundingBox();
        box.union(meshBox.copy(member.mesh.geometry.boundingBox).applyMatrix4(member.mesh.matrixWorld));
      }
    }
    if (box.isEmpty()) box.set(new Vector3(-0.5, -0.5, -0.5), new Vector3(0.5, 0.5, 0.5));
    return box.getBoundingSphere(new Sphere());
  }

  // Moves the camera back along its sight until the shown product fills the view.
  fit(occurrences) {
    const sphere = this.bounds(occurrences);
    const direction = new Vector3();
    this.camera.getWorldDirection(direction);
    if (direction.lengthSq() === 0) direction.set(-1, -1, -1).normalize();
    const halfAngle = Math.min(this.camera.fov, this.camera.fov * this.camera.aspect) * Math.PI / 360;
    const distance = sphere.radius / Math.sin(halfAngle) * 1.05;
    this.controls.target.copy(sphere.center);
    this.camera.position.copy(sphere.center).addScaledVector(direction, -distance);
    this.updateClipping();
    this.controls.update();
    this.requestRender();
  }

  // Takes the place, orientation and angle of a camera of the glTF scene.
  lookThrough(viewCamera) {
    viewCamera.updateWorldMatrix(true, false);
    const position = new Vector3();
    viewCamera.getWorldPosition(position);
    const direction = new Vector3();
    viewCamera.getWorldDirection(direction);
    const up = new Vector3(0, 1, 0).transformDirection(viewCamera.matrixWorld);
    const sphere = this.sphere;
    const ahead = sphere.center.clone().sub(position).dot(direction);
    this.camera.position.copy(position);
    this.camera.up.copy(up);
    if (viewCamera.isPerspectiveCamera) this.camera.fov = viewCamera.fov;
    this.controls.target.copy(position).addScaledVector(direction, ahead > 0 ? ahead : sphere.radius * 2);
    this.camera.lookAt(this.controls.target);
    // A parallel projection is shown in perspective, from the same side, the product in full.
    if (viewCamera.isOrthographicCamera) {
      this.fit();
      return;
    }
    this.updateClipping();
    this.controls.update();
    this.requestRender();
  }

  updateClipping() {
    const sphere = this.sphere;
    const distance = this.camera.position.distanceTo(sphere.center);
    this.camera.near = Math.max(sphere.radius * 1e-3, distance - sphere.radius * 4, 1e-6);
    this.camera.far = distance + sphere.radius * 4;
    this.camera.updateProjectionMatrix();
  }

  resize() {
    const width = Math.max(1, this.container.clientWidth);
    const height = Math.max(1, this.container.clientHeight);
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    this.requestRender();
  }

  requestRender() {
    if (this.renderPending) return;
    this.renderPending = true;
    requestAnimationFrame(() => {
      this.renderPending = false;
      this.render();
    });
  }

  render() {
    this.renderer.render(this.scene, this.camera);
  }

  // The occurrence drawn at a point of the canvas (CSS pixels from its top
  // left), skipping those the applied view makes unpickable unless all;
  // null for none.
  pickAt(x, y, all = false) {
    const rect = this.renderer.domElement.getBoundingClientRect();
    const pointer = new Vector2((x / rect.width) * 2 - 1, -(y / rect.height) * 2 + 1);
    const raycaster = new Raycaster();
    raycaster.setFromCamera(pointer, this.camera);
    for (const hit of raycaster.intersectObjects(this.batches, false)) {
      const member = hit.object.userData.members[hit.instanceId];
      if (!member || !this.effectiveVisible.get(member.occurrence)) continue;
      let selectable = true;
      for (let o = member.occurrence; o; o = o.parent) selectable = selectable && o.selectable;
      if (selectable || all) return member.occurrence;
    }
    return null;
  }

  // Where an occurrence's shown geometry is centred, in CSS pixels of the canvas.
  screenPointOf(occurrence) {
    const point = this.bounds([occurrence]).center.project(this.camera);
    const rect = this.renderer.domElement.getBoundingClientRect();
    return { x: (point.x + 1) / 2 * rect.width, y: (1 - point.y) / 2 * rect.height };
  }

  // A click that did not drag picks.
  listenForPicks() {
    const canvas = this.renderer.domElement;
    let down = null;
    canvas.addEventListener('pointerdown', (event) => { down = { x: event.clientX, y: event.clientY }; });
    canvas.addEventListener('pointerup', (event) => {
      if (!down || Math.hypot(event.clientX - down.x, event.clientY - down.y) > 4) return;
      down = null;
      const rect = canvas.getBoundingClientRect();
      if (this.onPick) this.onPick(this.pickAt(event.clientX - rect.left, event.clientY - rect.top));
    });
  }
}
