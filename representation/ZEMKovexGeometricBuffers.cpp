// The bytes of geometric representations: Base64 data and XML
// representations of the document's representation set below schema 4,
// archive entries (as stored, or XML entries converted to Lumo) from 4 on.
#include <cstdlib>
#include <string>

#include "ZEMCodePage.h"
#include "ZEMKovexInternal.h"
#include "ZEMKovexLumoConversion.h"
#include "ZEMKovexOtherDocument.h"
#include "ZEMKovexRepDocType.h"
#include "ZEMKovexVocabulary.h"

namespace {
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

std::string StatusWords(HRESULT status) { return std::string(ZEMStatusText(status)) + " (" + ZEMStatusName(status) + ")"; }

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
  ZEMKovexIdEntry* record = ZEMFindRecord(_RepresentationTable, static_cast<int>(id));
  if (!record || !record->_Node)
    return RecordFailureDetail(ZEMUnicodeString("the representation set has no representation " + std::to_string(id)));
  ZEMLightXmlElementItf* representation = record->_Node;

  ZEMUnicodeString type = ComputeRepDocType(*representation, true);
  if (type.IsEmpty())
    return RecordFailureDetail(ZEMUnicodeString("representation " + std::to_string(id) + " has no document type"),
                               ZEM_S_NO_DOCUMENT_TYPE);
  repDocType = type;

  StoredBlock stored(buffer, length);
  for (ZEMXmlPosition position = representation->GetFirstChildPosition(); position;) {
    ZEMLightXmlElementItf* child = representation->GetNextChild(position);
    if (!child) return stored.Fail(RecordFailureDetail("a child of the representation is missing"));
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
      if (FAILED(status))
        RecordFailureDetail(ZEMUnicodeString("decoding the Base64 data of representation " + std::to_string(id) +
                                             " failed: " + StatusWords(status)));
      return status;
    }
    if (tag == ASSOCIATED_XML_S) {
      char* block = nullptr;
      unsigned int size = 0;
      HRESULT status = ZEMKovexConvertXmlToLumo(*child, _RootNode, _ImportManager, _SchemaMajorVersion,
                                                ZEMLumoAdhesion::FromSettings, block, size);
      if (FAILED(status))
        return stored.Fail(RecordFailureDetail(ZEMUnicodeString("converting the XML of representation " +
                                                                std::to_string(id) + " to Lumo failed: " +
                                                                StatusWords(status)),
                                               status));
      stored.Store(block, size);
    }
  }
  return S_OK;
}

// A failed read of the entry gives an empty element, which is no representation.
HRESULT ZEMKovexParser::GetLumoBufferFromEntry(const ZEMUnicodeString& entryName, char** buffer,
                                               unsigned int& length) {
  if (!_ImportManager) return RecordFailureDetail("no import manager");
  ZEMLightXmlElementItf* entry = nullptr;
  HRESULT read = _ImportManager->GetXmlEntry(entryName, entry);
  if (FAILED(read) || !entry) {
    delete entry;
    RecordManagerFailure("reading the XML entry failed");
    return E_FAIL;
  }
  char* block = nullptr;
  unsigned int size = 0;
  HRESULT status =
      ZEMKovexConvertXmlToLumo(*entry, entry, _ImportManager, _SchemaMajorVersion, ZEMLumoAdhesion::Untouched, block, size);
  delete entry;
  if (FAILED(status))
    return RecordFailureDetail(ZEMUnicodeString("converting entry '" + entryName.Utf8() + "' to Lumo failed: " +
                                                StatusWords(status)),
                               status);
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
    static_cast<void>(ParseUrn(reference, kind, isLocal, id, file));
    if (isLocal && kind != kTechRepKind) return GetRepBufferFromId(static_cast<unsigned int>(id), buffer, length, repDocType);
    ZEMUnicodeString otherDetail;
    HRESULT status = ZEMReadOtherDocument(_ImportManager, file, [&](ZEMKovexParser& other) {
      HRESULT read = other.GetRepBufferFromId(static_cast<unsigned int>(id), buffer, length, repDocType);
      static_cast<void>(other.GetFailureDetail(otherDetail));
      return read;
    });
    if (FAILED(status))
      RecordFailureDetail(ZEMUnicodeString("in document '" + file.Utf8() + "': " +
                                           (otherDetail.IsEmpty() ? std::string("it does not read") : otherDetail.Utf8())));
    return status;
  }

  bool typeGiven = !repDocType.IsEmpty();
  ParseReference(reference, id, file);
  if (repDocType == ZEM_REP_DOC_TYPE_TG1 && !file.IsEmpty()) return GetLumoBufferFromEntry(file, buffer, length);
  if (typeGiven) {
    HRESULT status = ReadEntryBuffer(_ImportManager, file, buffer, length);
    if (FAILED(status)) RecordManagerFailure("reading the entry failed");
    return status;
  }
  // Bytes of an unknown kind are not read: a failure hands out no block.
  return RecordFailureDetail(
      ZEMUnicodeString("no document type this reader converts is known for '" + reference.Utf8() + "'"));
}

HRESULT ZEMKovexParser::GetGeometricRepresentationBuffer(ZEMLightXmlElementItf* referenceRep, char** buffer,
                                                         unsigned int& length, ZEMUnicodeString& repDocType) {
  if (!referenceRep || !buffer) return RecordFailureDetail("null ReferenceRep or buffer", ZEM_E_NULL_ARGUMENT);
  _FailureDetail = ZEMUnicodeString();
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
  if (FindRepFormatAssociatedFile(referenceRep, associatedFile) != S_OK)
    return RecordFailureDetail("the ReferenceRep names no associated file, directly or through a RepFormat");
  if (!_ImportManager) return RecordFailureDetail("no import manager");
  return DispatchRepReference(associatedFile, buffer, length, repDocType);
}

HRESULT ZEMKovexParser::GetRepBufferFromUrn(const ZEMUnicodeString& urn, char** buffer, unsigned int& length,
                                            ZEMUnicodeString& repDocType) {
  if (!_ImportManager || !buffer) return RecordFailureDetail("null buffer or no import manager");
  _FailureDetail = ZEMUnicodeString();
  return DispatchRepReference(urn, buffer, length, repDocType);
}
