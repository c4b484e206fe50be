// Lookups of representation elements: the formats owned by a ReferenceRep,
// the children of the geometric representation set and the specific
// extensions by identifier, a representation's URN and its delegation.
#include <unordered_map>
#include <vector>

#include "ZEMKovexInternal.h"
#include "ZEMKovexVocabulary.h"

// Positions of the formats, chained per owner in document order, as far as
// the first null entry; a format whose owner holds no number is left out.
void ZEMKovexRepFormatIndex::Build(const ZEMRawCollPV& formats) {
  indexedCount = formats.Size();
  firstNull = 0;
  firstOfOwner.clear();
  nextOfOwner.assign(static_cast<size_t>(indexedCount) + 1, 0);
  for (int i = 1; i <= indexedCount && !firstNull; ++i)
    if (!formats[i]) firstNull = i;
  // Chained from the back, so that every chain reads in document order.
  for (int i = firstNull ? firstNull - 1 : indexedCount; i >= 1; --i) {
    int owner = 0;
    auto* format = static_cast<ZEMLightXmlElementItf*>(formats[i]);
    if (format->GetAttributeValue(OWNER_S).ConvertToNum(&owner, "%d") <= 0) continue;
    int& first = firstOfOwner[owner];
    nextOfOwner[static_cast<size_t>(i)] = first;
    first = i;
  }
}

// The formats matching before a null entry are appended, then the null entry fails.
HRESULT ZEMKovexParser::GetRepFormatsFromRepReference(ZEMLightXmlElementItf* referenceRep, ZEMRawCollPV* repFormats) {
  if (!referenceRep || !repFormats) return E_INVALIDARG;
  int id = -1;
  referenceRep->GetAttributeValue(ID_S).ConvertToNum(&id, "%d");

  ZEMKovexRepFormatIndex& index = Index().repFormats.Of(_RepFormatList);
  auto chain = index.firstOfOwner.find(id);
  if (chain != index.firstOfOwner.end())
    for (int i = chain->second; i; i = index.nextOfOwner[static_cast<size_t>(i)])
      repFormats->Append(_RepFormatList[i]);
  return index.firstNull ? E_FAIL : S_OK;
}

HRESULT ZEMKovexParser::GetRepresentationNode(unsigned int id, ZEMLightXmlElementItf** representation) {
  if (!_GeometricRepresentationSetNode || !representation) return E_FAIL;
  if (!_GeometricRepresentationSetNode->GetFirstChildPosition()) return S_FALSE;

  ZEMKovexSectionIndex& index = Index().representations.Of(*_GeometricRepresentationSetNode);
  auto found = index.bySignedNumber.find(id);
  if (found != index.bySignedNumber.end()) {
    *representation = found->second;
    return S_OK;
  }
  return index.hasNullChild ? E_FAIL : S_FALSE;
}

HRESULT ZEMKovexParser::GetSpecificExtensionNode(unsigned int id, ZEMLightXmlElementItf** extension) {
  if (!_SpecificExtensionTable || !extension || id == 0) return E_FAIL;
  ZEMKovexIdEntry* record = _SpecificExtensionTable->Find(static_cast<int>(id));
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
