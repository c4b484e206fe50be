#!/usr/bin/env node
// Writes the sources of a synthetic product into FOLDER: INSTANCES leaf
// placements of a few box parts, spread over sub-assemblies of 100, with
// colours, typed attributes of its own, a default view (a camera, a colour
// override, a hidden sub-assembly) and session lights. Pack them with
// kovex pack FOLDER -o OUT.kovex.
'use strict';
const fs = require('fs');
const path = require('path');

const [folder, countText] = process.argv.slice(2);
const instances = Number(countText || 10000);
if (!folder || !(instances > 0)) {
  console.error('usage: make-product.js FOLDER [INSTANCES]');
  process.exit(2);
}
fs.mkdirSync(folder, { recursive: true });
const parts = 4, perCell = 100;
const cells = Math.ceil(instances / perCell);

function box(name, size, colour) {
  const [x, y, z] = size;
  const p = [[0, 0, 0], [x, 0, 0], [x, y, 0], [0, y, 0], [0, 0, z], [x, 0, z], [x, y, z], [0, y, z]];
  const t = [0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7];
  return `<?xml version="1.0" encoding="UTF-8"?>\n<AssociatedXML name="${name}">\n` +
    `  <Color red="${colour[0]}" green="${colour[1]}" blue="${colour[2]}"/>\n` +
    `  <Mesh><Positions count="8">${p.map((v) => v.join(' ')).join('  ')}</Positions>\n` +
    `    <Face><Triangles count="12">${t.join(' ')}</Triangles></Face></Mesh>\n</AssociatedXML>\n`;
}

const out = [];
out.push('<?xml version="1.0" encoding="UTF-8"?>');
out.push('<Model_KOVEX xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">');
out.push('<Header><SchemaVersion>4.2</SchemaVersion><Title>Synthetic product</Title></Header>');
out.push('<ProductStructure root="1" xmlns:syn="urn:example:synthetic">');
out.push('<Reference3D id="1" name="Plant"><V_description>Synthetic product</V_description></Reference3D>');
out.push('<Reference3D id="2" name="Cell"><syn:Line>A</syn:Line></Reference3D>');
let id = 10;
const partIds = [];
for (let p = 0; p < parts; ++p) {
  const part = id++, rep = id++, repInstance = id++;
  partIds.push(part);
  out.push(`<Reference3D id="${part}" name="Part${p}"><syn:Mass>${(0.1 * (p + 1)).toFixed(1)}</syn:Mass></Reference3D>`);
  out.push(`<ReferenceRep id="${rep}" name="Part${p}Mesh" format="Tessellated" version="1.0" associatedFile="urn:KOVEX:Part${p}.xml"/>`);
  out.push(`<InstanceRep id="${repInstance}" name="Part${p}Mesh.1"><IsAggregatedBy>${part}</IsAggregatedBy><IsInstanceOf>${rep}</IsInstanceOf></InstanceRep>`);
}
const firstCell = id;
for (let c = 0; c < cells; ++c) {
  const x = (c % 10) * 1200, y = Math.floor(c / 10) * 1200;
  out.push(`<Instance3D id="${id++}" name="Cell.${c + 1}"><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>2</IsInstanceOf>` +
           `<RelativeMatrix>1 0 0 0 1 0 0 0 1 ${x} ${y} 0</RelativeMatrix></Instance3D>`);
}
for (let i = 0; i < perCell && i < instances; ++i) {
  const part = partIds[i % parts];
  const x = (i % 10) * 110, y = Math.floor(i / 10) * 110;
  // Every fourth placement turned a quarter about z.
  const rotation = i % 4 === 3 ? '0 1 0 -1 0 0 0 0 1' : '1 0 0 0 1 0 0 0 1';
  out.push(`<Instance3D id="${id++}" name="Part${i % parts}.${i + 1}"><IsAggregatedBy>2</IsAggregatedBy>` +
           `<IsInstanceOf>${part}</IsInstanceOf><RelativeMatrix>${rotation} ${x} ${y} 0</RelativeMatrix>` +
           `<syn:Slot>${i}</syn:Slot></Instance3D>`);
}
out.push(`<GraphicPropertiesAspect xsi:type="GraphicPropertiesAspectType" aspectOwner="${partIds[1]}"><GraphicProperties>` +
         '<SurfaceAttributes xsi:type="SurfaceAttributesType"><Color xsi:type="RGBAColorType" red="0.2" green="0.5" blue="0.8" alpha="0.5"/>' +
         '</SurfaceAttributes></GraphicProperties></GraphicPropertiesAspect>');
out.push('</ProductStructure>');
out.push('<DefaultView name="Overview"><Description>The whole plant from above</Description>');
out.push('<Viewpoint xsi:type="PerspectiveViewpointType" targetDistance="15000" fieldOfView="45" nearPlaneDistance="100" farPlaneDistance="50000">');
out.push('<Position>6000 -9000 9000</Position><Sight>0 0.7071 -0.7071</Sight><Right>1 0 0</Right><Up>0 0.7071 0.7071</Up></Viewpoint>');
out.push(`<DefaultViewProperty><OccurenceId>urn:KOVEX:Product.kovex#${firstCell}</OccurenceId><GraphicProperties>` +
         '<SurfaceAttributes xsi:type="SurfaceAttributesType"><Color xsi:type="RGBAColorType" red="0.9" green="0.1" blue="0.1"/></SurfaceAttributes>' +
         '</GraphicProperties></DefaultViewProperty>');
out.push(`<DefaultViewProperty><OccurenceId>urn:KOVEX:Product.kovex#${firstCell + 1}</OccurenceId><GraphicProperties>` +
         '<GeneralAttributes xsi:type="GeneralAttributesType" visible="false" selectable="true"/></GraphicProperties></DefaultViewProperty>');
out.push('</DefaultView>');
out.push('<DefaultSessionProperties><BackgroundColor red="0.2" green="0.2" blue="0.25" graduated="false"/>');
out.push('<ViewpointStyle>Perspective</ViewpointStyle>');
out.push('<Light xsi:type="DirectionalLightType" intensity="1"><Color red="1" green="1" blue="1"/><Sight>0.2 0.3 -0.9</Sight></Light>');
out.push('</DefaultSessionProperties>');
out.push('</Model_KOVEX>');

fs.writeFileSync(path.join(folder, 'Product.kovex'), out.join('\n') + '\n');
fs.writeFileSync(path.join(folder, 'Manifest.xml'), '<?xml version="1.0"?>\n<Manifest><Root>Product.kovex</Root></Manifest>\n');
const colours = [[0.6, 0.6, 0.62], [0.2, 0.5, 0.8], [0.9, 0.6, 0.1], [0.3, 0.7, 0.3]];
for (let p = 0; p < parts; ++p)
  fs.writeFileSync(path.join(folder, `Part${p}.xml`), box(`Part${p}`, [100, 100 - 20 * p, 20 + 10 * p], colours[p]));
console.log(`${cells * Math.min(perCell, instances)} leaf placements in ${cells} cells`);
