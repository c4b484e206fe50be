// The visualization library's own reading of material elements and colours
// (docs/xml-representation.md, "Materials"). A material handed out carries
// one reference, owned by the caller.
#pragma once

#include "ZEMGraphicMaterial.h"
#include "ZEMLightXmlElementItf.h"
#include "ZEMStatus.h"

// A colour element's red, green, blue (required) and alpha (1 when absent),
// components 0 to 1 as written. E_FAIL when one is missing or not a number.
HRESULT ZEMVizReadColor(const ZEMLightXmlElementItf& color, double& red, double& green, double& blue, double& alpha);

// A new material with the element's name, colour (first Color child) and
// lighting coefficients, whatever its tag. E_FAIL, material untouched, when
// a value is written but is not a number.
HRESULT ZEMVizReadMaterialProperties(const ZEMLightXmlElementItf& materialElement, ZEMGraphicMaterial*& material);

// A new material from a "Material" element: its properties as above and, for
// a texture material, its texture name (no image).
HRESULT ZEMVizReadMaterial(const ZEMLightXmlElementItf& materialElement, ZEMGraphicMaterial*& material);
