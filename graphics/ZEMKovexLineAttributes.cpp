// Decoding the line attributes of a graphic-properties element: line type,
// thickness and colour.
#include "ZEMKovexInternal.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexTypedChild.h"
#include "ZEMKovexVocabulary.h"

namespace {

// The line types in the order of their codes 1 to 7.
unsigned int LineTypeCode(const ZEMUnicodeString& text) {
  const ZEMUnicodeString* types[] = {&SOLID_S,   &DOTTED_S,       &DASHED_S,  &DOT_DASHED_S,
                                     &PHANTOM_S, &SMALL_DOTTED_S, &JIS_AXIS_S};
  for (unsigned int code = 1; code <= 7; ++code)
    if (text == *types[code - 1]) return code;
  return 0xFFFFFFFFu;
}

float Thickness(const ZEMUnicodeString& text) {
  double thickness = -1.0;
  if (!text.IsEmpty()) text.ConvertToNum(&thickness, "%le");
  return ZEMKovexNearestFloat(thickness);
}

}  // namespace

// Line type and thickness are written before the colour is looked for, so
// they are set whenever the answer is a success.
HRESULT ZEMKovexParser::GetLineAttributes(ZEMLightXmlElementItf* graphicProperties, double& red, double& green,
                                          double& blue, unsigned int& lineType, float& thickness) {
  if (!graphicProperties) return E_INVALIDARG;
  ZEMLightXmlElementItf* line = ZEMFindTypedChild(*graphicProperties, LINE_ATTRIBUTES_TYPE_S);
  if (!line) return E_FAIL;

  lineType = LineTypeCode(line->GetAttributeValue(LINE_TYPE_S));
  thickness = Thickness(line->GetAttributeValue(THICKNESS_S));

  ZEMXmlPosition position = line->GetFirstChildPosition();
  if (!position) return S_FALSE;
  while (position) {
    ZEMLightXmlElementItf* child = line->GetNextChild(position);
    if (!child) return S_FALSE;
    if (!(child->GetTag() == COLOR_S)) continue;
    if (child->GetAttributeValue(XSI_TYPE_S) == RGBA_COLOR_TYPE_S) {
      child->GetAttributeValue(RED_S).ConvertToNum(&red, "%le");
      child->GetAttributeValue(GREEN_S).ConvertToNum(&green, "%le");
      child->GetAttributeValue(BLUE_S).ConvertToNum(&blue, "%le");
    }
    return S_OK;
  }
  return ZEM_S_LINE_WITHOUT_COLOR;
}
