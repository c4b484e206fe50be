// The view property of one occurrence in a view, and what the property holds:
// a relative position, graphic properties and an alternate representation.
#include <unordered_map>

#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexOccurrenceText.h"
#include "ZEMKovexInternal.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {

const ZEMUnicodeString kAlternateViewProperty("AlternateViewProperty");
const ZEMUnicodeString kDefaultViewProperty("DefaultViewProperty");
const ZEMUnicodeString kOccurenceId("OccurenceId");
const ZEMUnicodeString kAlternateRepresentation("AlternateRepresentation");
constexpr int kRelativePositionSize = 12;

// The occurrence text of a property: the OccurenceId text, or the texts of
// its children joined by single spaces. S_OK, S_FALSE without an
// OccurenceId child, E_FAIL at a null child.
HRESULT ReadOccurrenceText(const ZEMLightXmlElementItf& property, ZEMUnicodeString& text) {
  const ZEMLightXmlElementItf* occurenceId = nullptr;
  for (ZEMXmlPosition position = property.GetFirstChildPosition(); position && !occurenceId;) {
    const ZEMLightXmlElementItf* child = property.GetNextChild(position);
    if (!child) return E_FAIL;
    if (child->GetTag() == kOccurenceId) occurenceId = child;
  }
  if (!occurenceId) return S_FALSE;
  return ZEMReadOccurrenceText(*occurenceId, text);
}

// The number written in the text, else the one filed under the text as an
// occurrence key; false when it is neither.
bool OccurrenceNumber(const ZEMUnicodeString& text, int& number) {
  if (text.ConvertToNum(&number, "%d") > 0) return true;
  // Held until the number is read: a numbering on another thread may move it.
  auto hold = ZEMKovexImportUtilities::_OccurenceHashDico.Lock();
  auto* filed = static_cast<const int*>(ZEMKovexImportUtilities::_OccurenceHashDico.Locate(text));
  if (!filed) return false;
  number = *filed;
  return true;
}

// Calls visit(number, property) for each view property that names an
// occurrence, in document order, until visit answers true: S_OK once the
// children are walked or visit stopped, E_FAIL at a null child.
template <typename Visit>
HRESULT WalkViewProperties(const ZEMLightXmlElementItf& view, Visit visit) {
  for (ZEMXmlPosition position = view.GetFirstChildPosition(); position;) {
    ZEMLightXmlElementItf* child = view.GetNextChild(position);
    if (!child) return E_FAIL;
    if (!(child->GetTag() == kAlternateViewProperty) && !(child->GetTag() == kDefaultViewProperty)) continue;
    ZEMUnicodeString text;
    HRESULT status = ReadOccurrenceText(*child, text);
    if (FAILED(status)) return E_FAIL;
    int number = 0;
    if (status == S_OK && OccurrenceNumber(text, number) && visit(number, child)) return S_OK;
  }
  return S_OK;
}

}  // namespace

void ZEMKovexViewPropertyIndex::Build(const ZEMLightXmlElementItf& of) {
  view = &of;
  dictionaryGeneration = ZEMKovexImportUtilities::_OccurenceHashDico.Generation();
  firstProperty.clear();
  walkStatus = WalkViewProperties(of, [this](int number, ZEMLightXmlElementItf* property) {
    firstProperty.emplace(number, property);
    return false;
  });
}

ZEMKovexViewPropertyIndex& ZEMKovexViewPropertyIndex::Of(const ZEMLightXmlElementItf& of) {
  if (view != &of || dictionaryGeneration != ZEMKovexImportUtilities::_OccurenceHashDico.Generation()) Build(of);
  return *this;
}

// The default view, asked once per occurrence, is answered from its index;
// any other view element is walked.
HRESULT ZEMKovexParser::GetAlternateViewProperty(ZEMLightXmlElementItf* view, int occurrenceNumber,
                                                 ZEMLightXmlElementItf** property) {
  if (!view) return E_FAIL;
  ZEMLightXmlElementItf* found = nullptr;
  HRESULT status = S_OK;
  if (view == _DefaultViewNode) {
    ZEMKovexViewPropertyIndex& index = Index().viewProperties.Of(*view);
    auto match = index.firstProperty.find(occurrenceNumber);
    if (match != index.firstProperty.end()) found = match->second;
    status = index.walkStatus;
  } else {
    status = WalkViewProperties(*view, [&](int number, ZEMLightXmlElementItf* candidate) {
      if (number == occurrenceNumber) found = candidate;
      return found != nullptr;
    });
  }
  if (found) {
    if (!property) return E_FAIL;
    *property = found;
    return S_OK;
  }
  return FAILED(status) ? E_FAIL : 8;
}

// A repeated RelativePosition child reads into a new array and releases the
// one read before it in this call; the caller receives the last.
HRESULT ZEMKovexParser::GetAlternateViewPropertyData(ZEMLightXmlElementItf* property, double** relativePosition,
                                                     ZEMLightXmlElementItf** graphicProperties,
                                                     ZEMUnicodeString& alternateRepresentation) {
  if (!property || !relativePosition || !graphicProperties) return E_FAIL;
  double* allocated = nullptr;
  for (ZEMXmlPosition position = property->GetFirstChildPosition(); position;) {
    ZEMLightXmlElementItf* child = property->GetNextChild(position);
    if (!child) return E_FAIL;
    const ZEMUnicodeString& tag = child->GetTag();
    if (tag == RELATIVE_POSITION_S) {
      delete[] allocated;
      allocated = new double[kRelativePositionSize]();
      *relativePosition = allocated;
      const ZEMUnicodeString& text = child->GetValue();
      int end = -1;
      for (int i = 0; i < kRelativePositionSize; ++i)
        if (FAILED(ReadDoubleToken(text, end + 1, allocated + i, end))) return E_FAIL;
    } else if (tag == GRAPHIC_PROPERTIES_S) {
      *graphicProperties = child;
    } else if (tag == kAlternateRepresentation) {
      alternateRepresentation = child->GetValue();
    }
  }
  return S_OK;
}
