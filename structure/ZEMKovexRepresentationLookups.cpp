// Lookups of representation elements: the formats owned by a ReferenceRep,
// the children of the geometric representation set and the specific
// extensions by identifier, a representation's URN and its delegation.
#include <unordered_map>
#include <vector>

#include "ZEMKovexInternal.h"
#include "ZEMKovexVocabulary.h"

// Both indexes give exactly what a walk in document order gives, but walk
// once: a host asks once per representation, and a document may hold
// millions of them.
class ZEMKovexParser::LookupIndexes {
 public:
  // The first child of each identifier, as far as the first null child; an
  // id that holds no number matches no identifier.
  void IndexRepresentationSet(const ZEMLightXmlElementItf& set) {
    representationSet = &set;
    representations.clear();
    representationSetHasNullChild = false;
    for (ZEMXmlPosition position = set.GetFirstChildPosition(); position;) {
      ZEMLightXmlElementItf* child = set.GetNextChild(position);
      if (!child) {
        representationSetHasNullChild = true;
        return;
      }
      int id = 0;
      if (child->GetAttributeValue(ID_S).ConvertToNum(&id, "%d") > 0)
        representations.emplace(static_cast<unsigned int>(id), child);
    }
  }

  // Positions of the formats, chained per owner in document order, as far as
  // the first null entry; a format whose owner holds no number is left out.
  void IndexRepFormats(const ZEMRawCollPV& formats) {
    repFormatCount = formats.Size();
    firstNullRepFormat = 0;
    firstRepFormatOfOwner.clear();
    nextRepFormatOfOwner.assign(static_cast<size_t>(repFormatCount) + 1, 0);
    for (int i = 1; i <= repFormatCount && !firstNullRepFormat; ++i)
      if (!formats[i]) firstNullRepFormat = i;
    // Chained from the back, so that every chain reads in document order.
    for (int i = firstNullRepFormat ? firstNullRepFormat - 1 : repFormatCount; i >= 1; --i) {
      int owner = 0;
      auto* format = static_cast<ZEMLightXmlElementItf*>(formats[i]);
      if (format->GetAttributeValue(OWNER_S).ConvertToNum(&owner, "%d") <= 0) continue;
      int& first = firstRepFormatOfOwner[owner];
      nextRepFormatOfOwner[static_cast<size_t>(i)] = first;
      first = i;
    }
  }

  const ZEMLightXmlElementItf* representationSet = nullptr;
  std::unordered_map<unsigned int, ZEMLightXmlElementItf*> representations;
  bool representationSetHasNullChild = false;

  int repFormatCount = -1;
  int firstNullRepFormat = 0;  // position of the first null entry, 0 when none
  std::unordered_map<int, int> firstRepFormatOfOwner;
  std::vector<int> nextRepFormatOfOwner;  // by position; 0 ends a chain
};

ZEMKovexParser::LookupIndexes& ZEMKovexParser::Indexes() {
  if (!_LookupIndexes) _LookupIndexes = std::make_shared<LookupIndexes>();
  return *_LookupIndexes;
}

// The formats matching before a null entry are appended, then the null entry fails.
HRESULT ZEMKovexParser::GetRepFormatsFromRepReference(ZEMLightXmlElementItf* referenceRep, ZEMRawCollPV* repFormats) {
  if (!referenceRep || !repFormats) return E_INVALIDARG;
  int id = -1;
  referenceRep->GetAttributeValue(ID_S).ConvertToNum(&id, "%d");

  LookupIndexes& index = Indexes();
  if (index.repFormatCount != _RepFormatList.Size()) index.IndexRepFormats(_RepFormatList);
  auto chain = index.firstRepFormatOfOwner.find(id);
  if (chain != index.firstRepFormatOfOwner.end())
    for (int i = chain->second; i; i = index.nextRepFormatOfOwner[static_cast<size_t>(i)])
      repFormats->Append(_RepFormatList[i]);
  return index.firstNullRepFormat ? E_FAIL : S_OK;
}

HRESULT ZEMKovexParser::GetRepresentationNode(unsigned int id, ZEMLightXmlElementItf** representation) {
  if (!_GeometricRepresentationSetNode || !representation) return E_FAIL;
  if (!_GeometricRepresentationSetNode->GetFirstChildPosition()) return S_FALSE;

  LookupIndexes& index = Indexes();
  if (index.representationSet != _GeometricRepresentationSetNode)
    index.IndexRepresentationSet(*_GeometricRepresentationSetNode);
  auto found = index.representations.find(id);
  if (found != index.representations.end()) {
    *representation = found->second;
    return S_OK;
  }
  return index.representationSetHasNullChild ? E_FAIL : S_FALSE;
}

HRESULT ZEMKovexParser::GetSpecificExtensionNode(unsigned int id, ZEMLightXmlElementItf** extension) {
  if (!_SpecificExtensionTable || !extension || id == 0) return E_FAIL;
  ZEMKovexIdEntry* record = ZEMLocateIdRecord(_SpecificExtensionTable, static_cast<int>(id));
  if (!record) return E_FAIL;
  *extension = record->_Node;
  return S_OK;
}

HRESULT ZEMKovexParser::GetRepresentationUrn(ZEMLightXmlElementItf* element, ZEMUnicodeString& urn) {
  if (!element) return E_INVALIDARG;
  urn = element->GetAttributeValue(ASSOCIATED_FILE_S);
  return S_OK;
}

// Each delegation child counts, repeated ones too: exactly three make a
// delegation, and the last child of a tag gives its text.
HRESULT ZEMKovexParser::GetRepresentationDelegation(ZEMLightXmlElementItf* element, ZEMUnicodeString& discipline,
                                                    ZEMUnicodeString& usage, ZEMUnicodeString& nature) {
  if (!element) return E_INVALIDARG;
  ZEMXmlPosition position = element->GetFirstChildPosition();
  if (!position) return E_FAIL;
  int count = 0;
  while (position) {
    ZEMLightXmlElementItf* child = element->GetNextChild(position);
    if (!child) return E_FAIL;
    const ZEMUnicodeString& tag = child->GetTag();
    ZEMUnicodeString* target = tag == V_DISCIPLINE_S ? &discipline
                               : tag == V_USAGE_S    ? &usage
                               : tag == V_NATURE_S   ? &nature
                                                     : nullptr;
    if (!target) continue;
    *target = child->GetValue();
    ++count;
  }
  return count == 3 ? S_OK : E_FAIL;
}
