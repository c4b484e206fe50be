// Decoding a colour element into red, green, blue and alpha.
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {

// A component text without "." reads its "," as the decimal mark; one that
// holds no number leaves the component as the caller set it.
void ReadComponent(ZEMUnicodeString text, double& component) {
  if (text.SearchSubString(".") < 0) text.ReplaceSubString(",", ".");
  text.ConvertToNum(&component, "%le");
}

bool AllUnset(double red, double green, double blue) { return red == -1.0 && green == -1.0 && blue == -1.0; }

}  // namespace

HRESULT ZEMKovexParser::GetColor(ZEMLightXmlElementItf* color, double& red, double& green, double& blue,
                                 double& alpha) {
  if (!color) return E_INVALIDARG;
  const ZEMUnicodeString* names[] = {&RED_S, &GREEN_S, &BLUE_S};
  double* components[] = {&red, &green, &blue};
  for (int i = 0; i < 3; ++i) {
    const ZEMUnicodeString& text = color->GetAttributeValue(*names[i]);
    if (text.IsEmpty()) return E_FAIL;
    ReadComponent(text, *components[i]);
  }

  const ZEMUnicodeString& alphaText = color->GetAttributeValue(ALPHA_S);
  if (alphaText.IsEmpty()) return AllUnset(red, green, blue) ? ZEM_S_NOT_FOUND : ZEM_S_COLOR_WITHOUT_ALPHA;
  ReadComponent(alphaText, alpha);
  return AllUnset(red, green, blue) ? ZEM_S_ALPHA_ONLY : ZEM_S_COLOR_WITH_ALPHA;
}
