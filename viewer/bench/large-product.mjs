// Writes the sources of a large product for measuring the viewer page: a
// root assembly of CELLS cells in a square grid, each cell an instance of one
// cell reference holding PARTS placements of four small parts (the meshes of
// examples/product), so that the expanded tree has CELLS * (PARTS + 1)
// occurrences. Pack the folder into an archive with kovex pack.
//
//   node large-product.mjs OUT_FOLDER [CELLS=100] [PARTS=999]
//   kovex pack OUT_FOLDER -o large.kovex && kovex view large.kovex -o large.html
//   node measure-load.mjs large.html
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [folder, cellsText = '100', partsText = '999'] = process.argv.slice(2);
if (!folder) throw new Error('usage: node large-product.mjs OUT_FOLDER [CELLS] [PARTS]');
const cells = Number(cellsText);
const parts = Number(partsText);
const examples = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'examples', 'product');
mkdirSync(folder, { recursive: true });

const meshes = [
  { name: 'Bolt', file: 'BoltMesh.xml', colour: '0.8 0.8 0.82' },
  { name: 'Jaw', file: 'JawMesh.xml', colour: '0.25 0.4 0.75' },
  { name: 'Pad', file: 'PadMesh.xml', colour: '0.95 0.45 0.1' },
  { name: 'BasePlate', file: 'BasePlateMesh.xml', colour: '0.3 0.32 0.35' },
];
const lines = [
  '<?xml version="1.0" encoding="UTF-8"?>',
  '<Model_KOVEX xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">',
  '  <Header><SchemaVersion>4.2</SchemaVersion><Title>Large product</Title></Header>',
  '  <ProductStructure root="1">',
  '    <Reference3D id="1" name="Plant"/>',
  '    <Reference3D id="2" name="Cell"/>',
];
meshes.forEach((mesh, i) => {
  const reference = 10 + i;
  lines.push(`    <Reference3D id="${reference}" name="${mesh.name}"/>`);
  lines.push(`    <ReferenceRep id="${20 + i}" name="${mesh.name}Mesh" format="Tessellated" version="1.0" associatedFile="urn:KOVEX:${mesh.file}"/>`);
  lines.push(`    <InstanceRep id="${30 + i}" name="${mesh.name}Mesh.1"><IsAggregatedBy>${reference}</IsAggregatedBy><IsInstanceOf>${20 + i}</IsInstanceOf></InstanceRep>`);
  lines.push(`    <GraphicPropertiesAspect xsi:type="GraphicPropertiesAspectType" aspectOwner="${reference}"><GraphicProperties>`
    + `<SurfaceAttributes xsi:type="SurfaceAttributesType"><Color xsi:type="RGBAColorType" red="${mesh.colour.split(' ')[0]}" green="${mesh.colour.split(' ')[1]}" blue="${mesh.colour.split(' ')[2]}"/></SurfaceAttributes>`
    + '</GraphicProperties></GraphicPropertiesAspect>');
});
let id = 100;
const side = Math.ceil(Math.cbrt(parts));
for (let p = 0; p < parts; ++p) {
  const x = (p % side) * 30;
  const y = (Math.floor(p / side) % side) * 30;
  const z = Math.floor(p / (side * side)) * 30;
  lines.push(`    <Instance3D id="${id++}" name="Part.${p + 1}"><IsAggregatedBy>2</IsAggregatedBy><IsInstanceOf>${10 + (p % 3)}</IsInstanceOf>`
    + `<RelativeMatrix>1 0 0 0 1 0 0 0 1 ${x} ${y} ${z}</RelativeMatrix></Instance3D>`);
}
const cellSide = Math.ceil(Math.sqrt(cells));
const pitch = side * 30 + 60;
for (let c = 0; c < cells; ++c) {
  lines.push(`    <Instance3D id="${id++}" name="Cell.${c + 1}"><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>2</IsInstanceOf>`
    + `<RelativeMatrix>1 0 0 0 1 0 0 0 1 ${(c % cellSide) * pitch} ${Math.floor(c / cellSide) * pitch} 0</RelativeMatrix></Instance3D>`);
}
lines.push('  </ProductStructure>', '</Model_KOVEX>', '');
writeFileSync(join(folder, 'Large.kovex'), lines.join('\n'));
writeFileSync(join(folder, 'Manifest.xml'), '<?xml version="1.0" encoding="UTF-8"?>\n<Manifest>\n  <Root>Large.kovex</Root>\n</Manifest>\n');
for (const mesh of meshes) copyFileSync(join(examples, mesh.file), join(folder, mesh.file));
console.log(`${folder}: ${cells} cells of ${parts} parts, ${cells * (parts + 1)} occurrences`);
