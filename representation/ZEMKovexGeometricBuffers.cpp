// The bytes of geometric representations: Base64 data and XML
// representations of the document's representation set below schema 4,
// archive entries (as stored, or XML entries converted to Lumo) from 4 on.
#include <cstdlib>

#include "ZEMCodePage.h"
#include "ZEMKovexChildSearch.h"
#include "ZEMKovexLumoConversion.h"
#include "ZEMKovexOtherDocument.h"
#include "ZEMKovexRepDocType.h"
#include "ZEMKovexVocabulary.h"

namespace {
constexpr HRESULT kNoDocumentType = 24;
constexpr HRESULT kNullArgument = static_cast<HRESULT>(0x80000001);
constexpr int kNoKind = 2;
constexpr int kTechRepKind = 3;

// The blocks one call stores in the caller's buffer: a later one releases
// the earlier, and a failure releases what the call stored, so that a
// block is handed out only with a success.
class StoredBlock {
 public:
  StoredBlock(char** buffer, unsigned int& length) : _Buffer(buffer), _Length(length) {}
  void Store(char* block, unsigned int size) {
    Release();
    *_Buffer = block;
    _Length = size;
    _Stored = block;
  }
  void Release() {
    if (!_Stored) return;
    std::free(_Stored);
    _Stored = nullptr;
    *_Buffer = nullptr;
    _Length = 0;
  }
  HRESULT Fail(HRESULT status) {
    Release();
    return status;
  }

 private:
  char** _Buffer;
  unsigned int& _Length;
  char* _Stored = nullptr;
};

HRESULT ReadEntryBuffer(ZEMIKovexImportManager* manager, const ZEMUnicodeString& name, char** buffer,
                        unsigned int& length) {
  if (!manager) return E_FAIL;
  unsigned char* bytes = nullptr;
  unsigned int size = 0;
  HRESULT status = manager->GetEntryBuffer(name, bytes, size);
  *buffer = reinterpret_cast<char*>(bytes);
  length = size;
  return status;
}
}  // namespace

HRESULT ZEMKovexParser::GetRepBufferFromId(unsigned int id, char** buffer, unsigned int& length,
                                           ZEMUnicodeString& repDocType) {
  if (!_RepresentationTable) return E_FAIL;
  ZEMKovexIdEntry* record = ZEMLocateIdRecord(_RepresentationTable, static_cast<int>(id));
  if (!record || !record->_Node) return E_FAIL;
  ZEMLightXmlElementItf* representation = record->_Node;

  ZEMUnicodeString type = ComputeRepDocType(*representation, true);
  if (type.IsEmpty()) return kNoDocumentType;
  repDocType = type;

  StoredBlock stored(buffer, length);
  for (ZEMXmlPosition position = representation->GetFirstChildPosition(); position;) {
    ZEMLightXmlElementItf* child = representation->GetNextChild(position);
    if (!child) return stored.Fail(E_FAIL);
    const ZEMUnicodeString& tag = child->GetTag();
    if (tag == ASSOCIATED_DATA_S) {
      const ZEMUnicodeString& text = child->GetValue();
      if (text.IsEmpty()) return S_OK;
      stored.Release();
      unsigned char* decoded = nullptr;
      unsigned int size = 0;
      HRESULT status = ZEMCodePage::ConvertFromBase64(text.ConvertToChar(), decoded, size);
      *buffer = reinterpret_cast<char*>(decoded);
      length = size;
      return status;
    }
    if (tag == ASSOCIATED_XML_S) {
      char* block = nullptr;
      unsigned int size = 0;
      HRESULT status = ZEMKovexConvertXmlToLumo(*child, _RootNode, _ImportManager, _SchemaMajorVersion,
                                                ZEMLumoAdhesion::FromSettings, block, size);
      if (FAILED(status)) return stored.Fail(status);
      stored.Store(block, size);
    }
  }
  return S_OK;
}

// A failed read of the entry gives an empty element, which is no representation.
HRESULT ZEMKovexParser::GetLumoBufferFromEntry(const ZEMUnicodeString& entryName, char** buffer,
                                               unsigned int& length) {
  if (!_ImportManager) return E_FAIL;
  ZEMLightXmlElementItf* entry = nullptr;
  HRESULT read = _ImportManager->GetXmlEntry(entryName, entry);
  if (FAILED(read) || !entry) {
    delete entry;
    return E_FAIL;
  }
  char* block = nullptr;
  unsigned int size = 0;
  HRESULT status =
      ZEMKovexConvertXmlToLumo(*entry, entry, _ImportManager, _SchemaMajorVersion, ZEMLumoAdhesion::Untouched, block, size);
  delete entry;
  if (FAILED(status)) return status;
  *buffer = block;
  length = size;
  return S_OK;
}

HRESULT ZEMKovexParser::DispatchRepReference(const ZEMUnicodeString& reference, char** buffer, unsigned int& length,
                                             ZEMUnicodeString& repDocType) {
  int kind = kNoKind;
  bool isLocal = true;
  int id = 0;
  ZEMUnicodeString file;

  if (_SchemaMajorVersion < 4) {
    ParseUrn(reference, kind, isLocal, id, file);
    if (isLocal && kind != kTechRepKind) return GetRepBufferFromId(static_cast<unsigned int>(id), buffer, length, repDocType);
    return ZEMReadOtherDocument(_ImportManager, file, [&](ZEMKovexParser& other) {
      return other.GetRepBufferFromId(static_cast<unsigned int>(id), buffer, length, repDocType);
    });
  }

  bool typeGiven = !repDocType.IsEmpty();
  ParseReference(reference, id, file);
  if (repDocType == ZEM_REP_DOC_TYPE_TG1 && !file.IsEmpty()) return GetLumoBufferFromEntry(file, buffer, length);
  if (typeGiven) return ReadEntryBuffer(_ImportManager, file, buffer, length);
  // Bytes of an unknown kind are not read: a failure hands out no block.
  return E_FAIL;
}

HRESULT ZEMKovexParser::GetGeometricRepresentationBuffer(ZEMLightXmlElementItf* referenceRep, char** buffer,
                                                         unsigned int& length, ZEMUnicodeString& repDocType) {
  if (!referenceRep || !buffer) return kNullArgument;
  ZEMUnicodeString type = ComputeRepDocType(*referenceRep, false);
  if (!type.IsEmpty()) repDocType = type;

  ZEMUnicodeString associatedFile = referenceRep->GetAttributeValue(ASSOCIATED_FILE_S);
  if (!associatedFile.IsEmpty()) {
    HRESULT status = _ImportManager ? DispatchRepReference(associatedFile, buffer, length, repDocType) : E_FAIL;
    if (FAILED(status) && repDocType.IsEmpty()) {
      // The dispatch left no block of its own; the caller's pointer is cleared, not freed.
      *buffer = nullptr;
      length = 0;
      return E_FAIL;
    }
    return status;
  }
  if (FindRepFormatAssociatedFile(referenceRep, associatedFile) != S_OK) return E_FAIL;
  if (!_ImportManager) return E_FAIL;
  return DispatchRepReference(associatedFile, buffer, length, repDocType);
}

HRESULT ZEMKovexParser::GetRepBufferFromUrn(const ZEMUnicodeString& urn, char** buffer, unsigned int& length,
                                            ZEMUnicodeString& repDocType) {
  if (!_ImportManager || !buffer) return E_FAIL;
  return DispatchRepReference(urn, buffer, length, repDocType);
}
