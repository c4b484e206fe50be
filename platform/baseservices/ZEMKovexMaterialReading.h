// Reading of the properties every Kovex material element has, shared by the
// basic and texture material translators. The material handed out carries
// one reference, owned by the caller.
#pragma once

#include "ZEMGraphicMaterial.h"
#include "ZEMLightXmlElementItf.h"
#include "ZEMStatus.h"

// A new material with the element's name, colour and lighting coefficients.
// E_FAIL (made untouched) when the element is not tagged MATERIAL_S or a
// value is written but is not a number.
HRESULT ZEMKovexReadMaterialProperties(const ZEMLightXmlElementItf& element, ZEMGraphicMaterial*& made);

// Stores made in material, giving back the reference material held before.
void ZEMKovexStoreMaterial(ZEMGraphicMaterial* made, ZEMGraphicMaterial** material);
