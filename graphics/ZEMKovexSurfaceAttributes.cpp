// The dressing of surfaces: a colour, a material identifier or a material
// application, taken from the surface attributes of a graphic-properties element.
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {

enum class Scan { Found, NotFound, NullChild };

// The first child whose tag (byTag) or xsi:type equals word.
Scan FindChild(const ZEMLightXmlElementItf& parent, const ZEMUnicodeString& word, bool byTag,
               ZEMLightXmlElementItf*& found) {
  for (ZEMXmlPosition position = parent.GetFirstChildPosition(); position;) {
    ZEMLightXmlElementItf* child = parent.GetNextChild(position);
    if (!child) return Scan::NullChild;
    if ((byTag ? child->GetTag() : child->GetAttributeValue(XSI_TYPE_S)) == word) {
      found = child;
      return Scan::Found;
    }
  }
  return Scan::NotFound;
}

}  // namespace

// The three scans run in this order whatever the order of the children, so
// a colour wins over a material identifier, which wins over an application.
// A broken child list fails the colour scan, ends the material identifier
// scan and leaves the application scan with nothing found.
HRESULT ZEMKovexParser::GetSurfaceAttributesElement(ZEMLightXmlElementItf* graphicProperties,
                                                    ZEMLightXmlElementItf** dressing) {
  if (!graphicProperties) return E_INVALIDARG;
  ZEMLightXmlElementItf* surface = nullptr;
  switch (FindChild(*graphicProperties, SURFACE_ATTRIBUTES_TYPE_S, false, surface)) {
    case Scan::NotFound:
      return ZEM_S_NOT_FOUND;
    case Scan::NullChild:
      return E_FAIL;
    case Scan::Found:
      break;
  }
  if (!dressing) return E_FAIL;
  *dressing = nullptr;
  if (!surface->GetFirstChildPosition()) return E_FAIL;

  ZEMLightXmlElementItf* found = nullptr;
  Scan colour = FindChild(*surface, COLOR_S, true, found);
  if (colour == Scan::NullChild) return E_FAIL;
  if (colour == Scan::Found) {
    *dressing = found;
    return ZEM_S_COLOR;
  }
  if (FindChild(*surface, MATERIAL_ID_S, true, found) == Scan::Found) {
    *dressing = found;
    return ZEM_S_MATERIAL_ID;
  }
  if (FindChild(*surface, MATERIAL_APPLICATION_S, true, found) == Scan::Found) {
    *dressing = found;
    return ZEM_S_MATERIAL_APPLICATION;
  }
  return ZEM_S_NOT_FOUND;
}
