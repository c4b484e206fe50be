// The payloads of drawings and 3D annotations: the AssociatedData text of a
// technological representation, or from schema 4 on an archive entry, handed
// out without conversion.
#include <cstdlib>
#include <cstring>

#include "ZEMKovexOtherDocument.h"
#include "ZEMKovexInternal.h"
#include "ZEMKovexVocabulary.h"

namespace {
constexpr int kNoKind = 2;
constexpr int kTechRepKind = 3;
const ZEMUnicodeString kLocalMarker("loc:");
const ZEMUnicodeString kAnnotationData("AssociatedData");

// The whole UTF-8 form of text in a new malloc block of its byte length
// (one byte is allocated for an empty text, so that the block exists).
char* CopyPayload(const ZEMUnicodeString& text, unsigned int& size) {
  size = static_cast<unsigned int>(text.GetLengthInByte());
  char* block = static_cast<char*>(std::malloc(size ? size : 1));
  if (block && size) std::memcpy(block, text.ConvertToChar(), size);
  return block;
}
}  // namespace

HRESULT ZEMKovexParser::GetDrawingBufferFromId(unsigned int id, char** buffer, unsigned int& length) {
  if (!_SpecificExtensionSetNode || !_SpecificExtensionSetNode->GetFirstChildPosition()) return E_FAIL;
  ZEMLightXmlElementItf* representation = nullptr;
  if (FindSectionChild(kTechRepKind, id, representation) != S_OK) return E_FAIL;

  ZEMXmlPosition position = representation->GetFirstChildPosition();
  ZEMLightXmlElementItf* data = position ? representation->GetNextChild(position) : nullptr;
  if (!data || !(data->GetTag() == ASSOCIATED_DATA_S)) return E_FAIL;

  unsigned int size = 0;
  char* block = CopyPayload(data->GetValue(), size);
  if (!block) return E_OUTOFMEMORY;
  *buffer = block;
  length = size;
  return S_OK;
}

HRESULT ZEMKovexParser::DispatchDrawingReference(const ZEMUnicodeString& reference, char** buffer,
                                                 unsigned int& length) {
  int kind = kNoKind;
  bool isLocal = true;
  int id = 0;
  ZEMUnicodeString file;

  if (_SchemaMajorVersion < 4) {
    static_cast<void>(ParseUrn(reference, kind, isLocal, id, file));
    if (isLocal && kind == kTechRepKind) return GetDrawingBufferFromId(static_cast<unsigned int>(id), buffer, length);
    return ZEMReadOtherDocument(_ImportManager, file, [&](ZEMKovexParser& other) {
      return other.GetDrawingBufferFromId(static_cast<unsigned int>(id), buffer, length);
    });
  }

  ParseReference(reference, id, file);
  unsigned char* bytes = nullptr;
  unsigned int size = 0;
  HRESULT status = _ImportManager->GetEntryBuffer(file, bytes, size);
  *buffer = reinterpret_cast<char*>(bytes);
  length = size;
  return status;
}

HRESULT ZEMKovexParser::GetDrawingRepresentationBuffer(ZEMLightXmlElementItf* referenceRep, char** buffer,
                                                       unsigned int& length) {
  if (!referenceRep || !buffer || !_ImportManager) return ZEM_E_NULL_ARGUMENT;
  ZEMUnicodeString associatedFile;
  bool fromRepFormat = false;
  if (FindAssociatedFile(referenceRep, associatedFile, fromRepFormat) != S_OK) return E_FAIL;
  return DispatchDrawingReference(associatedFile, buffer, length);
}

// Each later matching extension replaces the payload of the earlier one,
// whose block is released; the length changes only with the block.
HRESULT ZEMKovexParser::GetAnnotationBuffer(const ZEMUnicodeString& associatedFile, char** buffer,
                                            unsigned int& length) {
  int marker = associatedFile.SearchSubString(kLocalMarker);
  if (marker < 0) return E_FAIL;
  int first = marker + kLocalMarker.GetLengthInChar();
  ZEMUnicodeString id = associatedFile.SubString(first, associatedFile.GetLengthInChar() - first);

  HRESULT result = E_FAIL;
  if (!_SpecificExtensionSetNode->GetFirstChildPosition()) return result;
  ZEMKovexSectionIndex& index = Index().extensions.Of(*_SpecificExtensionSetNode);
  auto matches = index.annotationsById.find(id);
  if (matches == index.annotationsById.end()) return result;

  char* stored = nullptr;
  for (ZEMLightXmlElementItf* extension : matches->second) {
    for (ZEMXmlPosition position = extension->GetFirstChildPosition(); position;) {
      ZEMLightXmlElementItf* child = extension->GetNextChild(position);
      if (!child) return result;
      if (!(child->GetTag() == kAnnotationData) || child->GetValue().IsEmpty()) continue;
      unsigned int size = 0;
      char* block = CopyPayload(child->GetValue(), size);
      if (!block) return result;
      std::free(stored);
      stored = block;
      *buffer = block;
      length = size;
      result = S_OK;
      break;
    }
  }
  return result;
}

HRESULT ZEMKovexParser::Get3DVarnRepresentationFromReferenceRep(ZEMLightXmlElementItf* referenceRep, char** buffer,
                                                                unsigned int& length) {
  length = 0;
  if (!referenceRep || !buffer || !_SpecificExtensionSetNode) return ZEM_E_NULL_ARGUMENT;
  return GetAnnotationBuffer(referenceRep->GetAttributeValue("associatedFile"), buffer, length);
}

HRESULT ZEMKovexParser::Get3DVarnRepresentationFromRepFormat(ZEMLightXmlElementItf* repFormat, char** buffer,
                                                             unsigned int& length) {
  length = 0;
  if (!repFormat || !buffer || !_SpecificExtensionSetNode) return ZEM_E_NULL_ARGUMENT;
  return GetAnnotationBuffer(repFormat->GetAttributeValue(ASSOCIATED_FILE_S), buffer, length);
}
