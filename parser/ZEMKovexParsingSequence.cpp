// The parsing sequence: opening a document from its root element, and the
// common steps that the opening from a path runs as well.
#include <string>

#include "ZEMFileUtilities.h"
#include "ZEMKovexInternal.h"
#include "ZEMKovexParser.h"

HRESULT ZEMKovexParser::InitParsing(ZEMLightXmlElementItf* root) {
  // The parser owns root from here on, whatever the outcome; one document a parser.
  if (!_ImportManager || _RootNode) {
    if (root != _RootNode) delete root;
    return E_FAIL;
  }
  const char* temp = ZEMGetEnv("ZEMTemp");
  if (temp)
    _TempDirectory = temp;
  else
    ZEMGetTempDirectory(_TempDirectory);
  _RootNode = root;
  return RunParsingSequence();
}

HRESULT ZEMKovexParser::RunParsingSequence() {
  HRESULT version = ReadSchemaVersion();
  if (version == ZEM_E_VERSION_NOT_SUPPORTED)
    return RecordFailureDetail(ZEMUnicodeString("schema version " + std::to_string(_SchemaMajorVersion) + "." +
                                                std::to_string(_SchemaMinorVersion) + " (private " +
                                                std::to_string(_PrivateMajorVersion) + ") is not one this reader reads"),
                               version);
  if (FAILED(version)) return RecordFailureDetail("the root document has no Header element", version);
  if (FAILED(ScanSections())) return RecordFailureDetail("reading the sections of the root document failed");
  if (FAILED(IndexEntities()))
    return RecordFailureDetail(_ProductStructureNode ? "indexing the product structure failed"
                                                     : "the root document has no ProductStructure section");

  auto dropWhenEmpty = [](auto*& table) {
    if (table && table->Size() == 0) {
      delete table;
      table = nullptr;
    }
  };
  dropWhenEmpty(_Instance3DTable);
  dropWhenEmpty(_Reference3DTable);
  dropWhenEmpty(_InstanceRepTable);
  dropWhenEmpty(_ReferenceRepTable);
  dropWhenEmpty(_SpecificExtensionTable);
  dropWhenEmpty(_RepresentationTable);
  dropWhenEmpty(_UserDefinedAttributeTable);
  dropWhenEmpty(_SchemaTypeTable);
  return version;
}
