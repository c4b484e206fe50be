// From a ReferenceRep or a representation format to its representation
// element, in this document or, as a copy, in another document of the archive.
#include "ZEMKovexLightXmlCopy.h"
#include "ZEMKovexOtherDocument.h"
#include "ZEMKovexInternal.h"
#include "ZEMKovexVocabulary.h"

namespace {
constexpr int kRepresentationKind = 1;
constexpr int kTechRepKind = 3;
// A kind ParseUrn never writes, so that an unmatched type stays recognisable.
constexpr int kNoKind = -1;
const ZEMUnicodeString kAnnotationsName("ANNOTATIONS3D");
}  // namespace

void ZEMKovexSectionIndex::Build(const ZEMLightXmlElementItf& set) {
  section = &set;
  hasNullChild = false;
  byNumber.clear();
  bySignedNumber.clear();
  annotationsById.clear();
  for (ZEMXmlPosition position = set.GetFirstChildPosition(); position;) {
    ZEMLightXmlElementItf* child = set.GetNextChild(position);
    if (!child) {
      hasNullChild = true;
      return;
    }
    unsigned int id = 0;
    child->GetAttributeValue(ID_S).ConvertToNum(&id, "%u");
    byNumber.emplace(id, child);
    int signedId = 0;
    if (child->GetAttributeValue(ID_S).ConvertToNum(&signedId, "%d") > 0)
      bySignedNumber.emplace(static_cast<unsigned int>(signedId), child);
    if (child->GetAttributeValue("name") == kAnnotationsName)
      annotationsById[child->GetAttributeValue("id")].push_back(child);
  }
}

HRESULT ZEMKovexParser::FindSectionChild(int kind, unsigned int id, ZEMLightXmlElementItf*& child) {
  ZEMLightXmlElementItf* section =
      kind == kTechRepKind ? _SpecificExtensionSetNode : kind == kRepresentationKind ? _GeometricRepresentationSetNode
                                                                                     : nullptr;
  if (!section) return E_FAIL;
  if (!section->GetFirstChildPosition()) return S_FALSE;
  ZEMKovexSectionIndex& index =
      (kind == kTechRepKind ? Index().extensions : Index().representations).Of(*section);
  auto found = index.byNumber.find(id);
  if (found != index.byNumber.end()) {
    child = found->second;
    return S_OK;
  }
  return index.hasNullChild ? E_FAIL : S_FALSE;
}

// The formats are looked up through the owner index of the structure
// lookups, which answers E_FAIL when the list holds a null entry anywhere.
HRESULT ZEMKovexParser::FindRepFormatAssociatedFile(ZEMLightXmlElementItf* referenceRep,
                                                    ZEMUnicodeString& associatedFile) {
  ZEMRawCollPV formats;
  if (GetRepFormatsFromRepReference(referenceRep, &formats) != S_OK || formats.Size() == 0) return E_FAIL;
  associatedFile = static_cast<ZEMLightXmlElementItf*>(formats[1])->GetAttributeValue(ASSOCIATED_FILE_S);
  return associatedFile.IsEmpty() ? E_FAIL : S_OK;
}

HRESULT ZEMKovexParser::FindAssociatedFile(ZEMLightXmlElementItf* referenceRep, ZEMUnicodeString& associatedFile,
                                           bool& fromRepFormat) {
  associatedFile = referenceRep->GetAttributeValue(ASSOCIATED_FILE_S);
  fromRepFormat = associatedFile.IsEmpty();
  if (!fromRepFormat) return S_OK;
  return FindRepFormatAssociatedFile(referenceRep, associatedFile);
}

HRESULT ZEMKovexParser::ResolveAssociatedFile(const ZEMUnicodeString& associatedFile,
                                              ZEMLightXmlElementItf** representation) {
  int kind = kNoKind;
  bool isLocal = false;
  int id = -1;
  ZEMUnicodeString file;
  static_cast<void>(ParseUrn(associatedFile, kind, isLocal, id, file));
  if (kind != kRepresentationKind && kind != kTechRepKind) return E_FAIL;

  ZEMLightXmlElementItf* child = nullptr;
  if (isLocal) {
    HRESULT status = FindSectionChild(kind, static_cast<unsigned int>(id), child);
    if (status == S_OK) *representation = child;
    return status;
  }

  // The other document lives only as long as its temporary parser, so a
  // match leaves as a copy.
  return ZEMReadOtherDocument(_ImportManager, file, [&](ZEMKovexParser& other) -> HRESULT {
    HRESULT status = other.FindSectionChild(kind, static_cast<unsigned int>(id), child);
    if (status != S_OK) return status;
    ZEMLightXmlElementItf* copy = ZEMKovexCopyElement(*child);
    if (!copy) return E_FAIL;
    *representation = copy;
    return ZEM_S_COPIED_FROM_OTHER_DOCUMENT;
  });
}

HRESULT ZEMKovexParser::GetRepresentationFromReferenceRep(ZEMLightXmlElementItf* referenceRep,
                                                          ZEMLightXmlElementItf** representation) {
  if (!referenceRep || !representation) return E_INVALIDARG;
  ZEMUnicodeString associatedFile = referenceRep->GetAttributeValue(ASSOCIATED_FILE_S);
  if (associatedFile.IsEmpty() && FindRepFormatAssociatedFile(referenceRep, associatedFile) != S_OK) return E_FAIL;
  if (!_ImportManager) return E_FAIL;
  return ResolveAssociatedFile(associatedFile, representation);
}

HRESULT ZEMKovexParser::GetRepresentationFromRepFormat(ZEMLightXmlElementItf* repFormat,
                                                       ZEMLightXmlElementItf** representation) {
  if (!repFormat || !representation) return E_INVALIDARG;
  if (!_ImportManager) return E_FAIL;
  return ResolveAssociatedFile(repFormat->GetAttributeValue(ASSOCIATED_FILE_S), representation);
}
