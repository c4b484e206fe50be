// Test peer of ZEMKovexParser for the representation suites: the internal
// steps, and a parser deprived of its import manager for one scope.
#pragma once

#include "ZEMKovexParser.h"

struct ZEMKovexRepresentationPeer {
  explicit ZEMKovexRepresentationPeer(ZEMKovexParser& parser) : _P(parser) {}

  static ZEMUnicodeString ComputeRepDocType(const ZEMLightXmlElementItf& element, bool uvrMajorAtMostTwo) {
    return ZEMKovexParser::ComputeRepDocType(element, uvrMajorAtMostTwo);
  }
  HRESULT GetRepBufferFromId(unsigned int id, char** buffer, unsigned int& length, ZEMUnicodeString& type) {
    return _P.GetRepBufferFromId(id, buffer, length, type);
  }
  HRESULT GetLumoBufferFromEntry(const ZEMUnicodeString& name, char** buffer, unsigned int& length) {
    return _P.GetLumoBufferFromEntry(name, buffer, length);
  }
  HRESULT FindAssociatedFile(ZEMLightXmlElementItf* referenceRep, ZEMUnicodeString& file, bool& fromRepFormat) {
    return _P.FindAssociatedFile(referenceRep, file, fromRepFormat);
  }
  ZEMRawCollPV& RepFormatList() { return _P._RepFormatList; }

  // Takes the parser's import manager away until the scope ends.
  class WithoutImportManager {
   public:
    explicit WithoutImportManager(ZEMKovexParser& parser) : _P(parser), _Saved(parser._ImportManager) {
      _P._ImportManager = nullptr;
    }
    ~WithoutImportManager() { _P._ImportManager = _Saved; }
    WithoutImportManager(const WithoutImportManager&) = delete;
    WithoutImportManager& operator=(const WithoutImportManager&) = delete;

   private:
    ZEMKovexParser& _P;
    ZEMIKovexImportManager* _Saved;
  };

 private:
  ZEMKovexParser& _P;
};
