// Test peer of ZEMKovexParser: runs the single steps of the opening and
// reads the index tables they fill, for the suites of those steps.
#pragma once

#include <vector>

#include "ZEMKovexInternal.h"
#include "ZEMKovexParser.h"

// Each call goes straight to the parser, and the peer keeps no state and enforces no order: a
// suite must itself adopt a root and run the earlier steps that its step depends on. The tables
// and lists read here are the parser's own, not copies, so they show what the steps have done so
// far and must not be used once the parser is gone.
class ZEMKovexParsingTestPeer {
 public:
  explicit ZEMKovexParsingTestPeer(ZEMKovexParser& parser) : _P(parser) {}

  // Hands root to the parser, as the opening does before its first step.
  void Adopt(ZEMLightXmlElementItf* root) { _P._RootNode = root; }
  // Sets only the major number, so a suite can run a step for a chosen schema version without
  // reading one from a document.
  void SetSchemaMajorVersion(int major) { _P._SchemaMajorVersion = major; }

  // The steps hand back the parser's own HRESULT unchanged, so a suite can tell which single step
  // failed.
  HRESULT ReadSchemaVersion() { return _P.ReadSchemaVersion(); }
  HRESULT ScanSections() { return _P.ScanSections(); }
  HRESULT IndexEntities() { return _P.IndexEntities(); }
  HRESULT BuildSchemaTypeTable() { return _P.BuildSchemaTypeTable(); }
  HRESULT CollectUserDefinedAttributes(const ZEMListValZEMUnicodeString* prefixes, ZEMLightXmlElementItf* element) {
    return _P.CollectUserDefinedAttributes(prefixes, element);
  }
  // Static like the parser method it calls, so prefixes can be collected without any parser
  // object.
  static void CollectNamespacePrefixes(const ZEMLightXmlElementItf* productStructure,
                                       ZEMListValZEMUnicodeString& prefixes) {
    ZEMKovexParser::CollectNamespacePrefixes(productStructure, prefixes);
  }

  // The nodes are handed out as the parser holds them, with no ownership passed to the suite.
  ZEMLightXmlElementItf* ProductStructure() const { return _P._ProductStructureNode; }
  ZEMLightXmlElementItf* GeometricRepresentationSet() const { return _P._GeometricRepresentationSetNode; }
  // The return type is deduced, so each table keeps its declared type and a suite need not repeat
  // it.
  auto* Instance3DTable() const { return _P._Instance3DTable; }
  auto* Reference3DTable() const { return _P._Reference3DTable; }
  auto* InstanceRepTable() const { return _P._InstanceRepTable; }
  auto* ReferenceRepTable() const { return _P._ReferenceRepTable; }
  auto* SpecificExtensionTable() const { return _P._SpecificExtensionTable; }
  auto* RepresentationTable() const { return _P._RepresentationTable; }
  auto* UserDefinedAttributeTable() const { return _P._UserDefinedAttributeTable; }
  auto* SchemaTypeTable() const { return _P._SchemaTypeTable; }
  const ZEMRawCollPV& GraphicPropertiesAspectList() const { return _P._GraphicPropertiesAspectList; }
  const ZEMRawCollPV& RepFormatList() const { return _P._RepFormatList; }
  const ZEMRawCollPV& GraphicMaterialList() const { return _P._GraphicMaterialList; }
  const ZEMRawCollint& GraphicMaterialIdList() const { return _P._GraphicMaterialIdList; }
  const ZEMUnicodeString& TempDirectory() const { return _P._TempDirectory; }
  bool IntegrityChecked() const { return _P._IntegrityChecked; }
  bool IntegrityCertified() const { return _P._IntegrityCertified; }
  int PrivateMajorVersion() const { return _P._PrivateMajorVersion; }
  int PrivateMinorVersion() const { return _P._PrivateMinorVersion; }
  int SchemaMajorVersion() const { return _P._SchemaMajorVersion; }
  int SchemaMinorVersion() const { return _P._SchemaMinorVersion; }

  // The first record of an id table with that identifier, or null.
  template <typename Record = ZEMKovexIdEntry, typename Table>
  static Record* FindId(const Table* table, int id) {
    // The cast is unchecked: Record must be the type that the table really holds.
    return static_cast<Record*>(ZEMFindRecord(table, id));
  }
  // Every record of an id table with that identifier, in insertion order.
  static std::vector<ZEMKovexIdEntry*> AllWithId(ZEMHashTable* table, int id) {
    std::vector<ZEMKovexIdEntry*> found;
    // Tables count from 1, and a null table gives an empty result. The scan visits every record
    // because duplicates are what it looks for: with the ids 5, 7, 5, a search for 5 returns the
    // first and the third.
    for (int i = 1; table && i <= table->Size(); ++i) {
      ZEMKovexIdEntry* entry = static_cast<ZEMKovexIdEntry*>(table->Get(i));
      if (entry->_Id == id) found.push_back(entry);
    }
    return found;
  }
  // The same lookup as FindId, but Record has no default, so the caller must name the type stored
  // under the key.
  template <typename Record, typename Table>
  static Record* FindKey(const Table* table, int key) {
    return static_cast<Record*>(ZEMFindRecord(table, key));
  }
  static std::vector<ZEMKovexKeyEntry*> AllWithKey(ZEMHashTable* table, int key) {
    std::vector<ZEMKovexKeyEntry*> found;
    // Compares _Key where AllWithId compares _Id, so the table must hold key entries; the cast
    // doesn't check it.
    for (int i = 1; table && i <= table->Size(); ++i) {
      ZEMKovexKeyEntry* entry = static_cast<ZEMKovexKeyEntry*>(table->Get(i));
      if (entry->_Key == key) found.push_back(entry);
    }
    return found;
  }

 private:
  // Borrowed, so the parser must outlive the peer.
  ZEMKovexParser& _P;
};
