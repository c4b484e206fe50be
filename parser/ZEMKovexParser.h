// ZEMKovexParser: opens one Kovex document and answers questions about it.
//
// Ownership: element pointers handed out point into the tree the parser
// owns; the caller neither deletes nor releases them, and they die with the
// parser. Number arrays are new[] blocks the caller delete[]s; byte buffers
// are malloc blocks the caller free()s.
#pragma once

#include "ZEMBaseUnknown.h"
#include "ZEMHashTable.h"
#include "ZEMIKovexImportManager.h"
#include "ZEMLightXmlElementItf.h"
#include "ZEMOneBasedList.h"
#include "ZEMStatus.h"
#include "ZEMTrace.h"
#include "ZEMUnicodeString.h"

// Trace channel of the module; the integrity certificate check writes to it.
extern ZEMTrace ZEMKovexImportToolsTraces;

// Records of the index tables. Their only virtual operation is the
// destructor, through which the parser deletes them.
class ZEMKovexIdEntry {
 public:
  ZEMKovexIdEntry() = default;
  virtual ~ZEMKovexIdEntry();
  ZEMLightXmlElementItf* _Node = nullptr;
  int _Id = 0;
};

class ZEMKovexIdListEntry : public ZEMKovexIdEntry {
 public:
  ~ZEMKovexIdListEntry() override;
  ZEMRawCollint _IdList;
};

class ZEMKovexNodeListEntry : public ZEMKovexIdEntry {
 public:
  ~ZEMKovexNodeListEntry() override;
  ZEMRawCollPV _NodeList;  // elements of the tree, not owned
};

// Common root of the two keyed records, so that HashOnKey and CompareOnKey
// read _Key through one type whatever the table holds.
class ZEMKovexKeyEntry {
 public:
  ZEMKovexKeyEntry() = default;
  virtual ~ZEMKovexKeyEntry();
  int _Key = 0;
};

class ZEMKovexKeyNodeList : public ZEMKovexKeyEntry {
 public:
  ~ZEMKovexKeyNodeList() override;
  ZEMRawCollPV _NodeList;  // elements of the tree, not owned
};

class ZEMKovexKeyString : public ZEMKovexKeyEntry {
 public:
  ~ZEMKovexKeyString() override;
  ZEMUnicodeString _Value;
};

// Records go into the tables and come out of them as void*, always through
// the family's root type (ZEMKovexIdEntry or ZEMKovexKeyEntry).

// Hash and compare functions of the index tables (compare: 0 when equal).
unsigned int HashOnId(void* record);
int CompareOnId(void* a, void* b);
unsigned int HashOnKey(void* record);
int CompareOnKey(void* a, void* b);

class ZEMKovexParser : public ZEMBaseUnknown {
 public:
  ZEMKovexParser();
  ~ZEMKovexParser() override;
  ZEMKovexParser(const ZEMKovexParser&) = delete;
  ZEMKovexParser& operator=(const ZEMKovexParser&) = delete;

  const ZEMMetaObject* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* name) const override;
  static const ZEMMetaObject* MetaObject();

  // Section and root accessors: E_FAIL for a null out-pointer, else S_OK
  // with the member (null before opening). Borrowed elements.
  HRESULT GetKovexRootNode(ZEMLightXmlElementItf** root);
  HRESULT GetDefaultSessionPropertiesNode(ZEMLightXmlElementItf** node);
  HRESULT GetDefaultViewNode(ZEMLightXmlElementItf** node);
  HRESULT GetGraphicMaterialSetNode(ZEMLightXmlElementItf** node);
  HRESULT GetProductStructureRootReference(ZEMLightXmlElementItf** reference);
  HRESULT GetSpecificExtensionSetNode(ZEMLightXmlElementItf** node);
  // The low 16 bits of the schema version; always S_OK.
  HRESULT GetKovexSchemaVersion(unsigned short& major, unsigned short& minor);
  // The name under which the root document was requested; always S_OK.
  HRESULT GetFilePath(ZEMUnicodeString& path);

  // Opening a document from its root element.

  // Opening a document from a path.

  // Integrity certificate.

  // Occurrence numbering.

  // Structure lookups.

  // Entity attributes.

  // Number tokens and instance matrices.

 private:
  // Steps of the parsing sequence.
  // Version check, section scan, entity indexing, then the dropping of the
  // tables that stayed empty. Answers the version step's status (S_OK or
  // 23), a negative version status unchanged, or E_FAIL when the section
  // scan or the indexing failed.
  HRESULT RunParsingSequence();

  // References and URNs.

  // Occurrence numbering steps.

  static HRESULT CopyOut(ZEMLightXmlElementItf* member, ZEMLightXmlElementItf** out);
  static void DestroyTable(ZEMHashTable*& table);

  ZEMLightXmlElementItf* _RootNode;
  ZEMLightXmlElementItf* _ProductStructureNode;
  ZEMLightXmlElementItf* _DefaultSessionPropertiesNode;
  ZEMLightXmlElementItf* _ProductStructureRootReference;
  ZEMLightXmlElementItf* _GeometricRepresentationSetNode;
  ZEMLightXmlElementItf* _GraphicMaterialSetNode;
  ZEMLightXmlElementItf* _DefaultViewNode;
  ZEMLightXmlElementItf* _SpecificExtensionSetNode;
  char* _SavedNumericLocale;
  ZEMHashTable* _AlternateViewTable;
  ZEMHashTable* _Instance3DTable;
  ZEMHashTable* _Reference3DTable;
  ZEMHashTable* _InstanceRepTable;
  ZEMHashTable* _ReferenceRepTable;
  ZEMHashTable* _SpecificExtensionTable;
  ZEMHashTable* _RepresentationTable;
  ZEMHashTable* _UserDefinedAttributeTable;
  ZEMHashTable* _SchemaTypeTable;
  ZEMRawCollPV _GraphicPropertiesAspectList;
  ZEMRawCollPV _RepFormatList;
  ZEMRawCollPV _GraphicMaterialList;
  ZEMRawCollint _GraphicMaterialIdList;
  ZEMUnicodeString _TempDirectory;
  ZEMUnicodeString _FilePath;
  ZEMIKovexImportManager* _ImportManager;
  bool _ImportManagerCreatedHere;
  bool _IntegrityCertified;
  bool _IntegrityChecked;
  int _SchemaMajorVersion;
  int _SchemaMinorVersion;
  int _PrivateMajorVersion;
  int _PrivateMinorVersion;
  bool _NewSchemaVersionRead;
  bool _ExternalIdFound;
};
