// Construction, destruction, component-model declaration and the section
// accessors of ZEMKovexParser.
#include "ZEMKovexInternal.h"
#include "ZEMKovexParser.h"

#include "ZEMKovexDocumentIndex.h"

#include <cstdlib>
#include <cstring>

#include "ZEMKovexImportManagerFactory.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexNumericLocale.h"

// Builds a parser with empty index tables, enters the numeric locale and obtains the process-wide
// import manager. No document is read here; InitParsing does that later.
ZEMKovexParser::ZEMKovexParser()
    : _RootNode(nullptr),
      _ProductStructureNode(nullptr),
      _DefaultSessionPropertiesNode(nullptr),
      _ProductStructureRootReference(nullptr),
      _GeometricRepresentationSetNode(nullptr),
      _GraphicMaterialSetNode(nullptr),
      _DefaultViewNode(nullptr),
      _SpecificExtensionSetNode(nullptr),
      _AlternateViewTable(nullptr),
      _ImportManager(nullptr),
      _SharedImportManager(nullptr),
      _DocumentImportManager(nullptr) {
  _Instance3DTable = new ZEMKovexIndexTable<ZEMKovexIdEntry>(4096);
  _Reference3DTable = new ZEMKovexIndexTable<ZEMKovexIdListEntry>(4096);
  _InstanceRepTable = new ZEMKovexIndexTable<ZEMKovexIdEntry>(256);
  _ReferenceRepTable = new ZEMKovexIndexTable<ZEMKovexNodeListEntry>(256);
  _SpecificExtensionTable = new ZEMKovexIndexTable<ZEMKovexIdEntry>(256);
  _RepresentationTable = new ZEMKovexIndexTable<ZEMKovexIdEntry>(256);
  _UserDefinedAttributeTable = new ZEMKovexIndexTable<ZEMKovexKeyNodeList>(256);
  _SchemaTypeTable = new ZEMKovexIndexTable<ZEMKovexKeyString>(256);

  _SchemaMajorVersion = 0;
  _SchemaMinorVersion = 0;
  _PrivateMajorVersion = 0;
  _PrivateMinorVersion = 0;
  _NewSchemaVersionRead = false;
  _ExternalIdFound = false;

  // Paired with the leave in the destructor. Under "C" the decimal separator is a point, whatever
  // locale the host has set.
  ZEMKovexEnterNumericLocale();

  // Parsers on other threads may look for the process-wide manager at the
  // same time: only the one whose creation succeeded releases it.
  _ImportManagerCreatedHere = false;
  ZEMKovexImportManagerFactory::GetKovexImportManager(_SharedImportManager);
  if (!_SharedImportManager) {
    _ImportManagerCreatedHere = ZEMKovexImportManagerFactory::CreateKovexImportManager() == S_OK;
    // Asked again even when the creation failed, since another parser may have created the manager
    // in between.
    ZEMKovexImportManagerFactory::GetKovexImportManager(_SharedImportManager);
  }
  // _ImportManager is the manager in use and only an alias: it starts as the shared one, and
  // InitParsing points it at the document's own.
  _ImportManager = _SharedImportManager;

  _IntegrityCertified = false;
  // While this is false, IndexEntity may still run the certificate check; _IntegrityCertified
  // means something only once it is true.
  _IntegrityChecked = false;
}

// Detaches the occurrence numbering, then frees the element tree, the managers and the index
// tables.
ZEMKovexParser::~ZEMKovexParser() {
  if (_NumberingAttached)
    ZEMKovexImportUtilities::_OccurenceHashDico.Detach(ZEMKovexImportUtilities::GetKeepOccurences());
  _NumberingAttached = false;
  // The root is the only element deleted here. The section nodes are merely set to null further
  // down.
  delete _RootNode;
  _RootNode = nullptr;

  ZEMKovexLeaveNumericLocale();

  // Cleared without a release: it equals one of the two pointers below, and releasing it as well
  // would give up the same reference twice.
  _ImportManager = nullptr;
  if (_DocumentImportManager) _DocumentImportManager->Release();
  _DocumentImportManager = nullptr;
  if (_SharedImportManager) _SharedImportManager->Release();
  _SharedImportManager = nullptr;
  // Comes after this parser has given up its own reference, and only in the parser whose creation
  // call succeeded.
  if (_ImportManagerCreatedHere) ZEMKovexImportManagerFactory::ReleaseKovexImportManager();

  _ProductStructureNode = nullptr;
  _DefaultSessionPropertiesNode = nullptr;
  _ProductStructureRootReference = nullptr;
  _GeometricRepresentationSetNode = nullptr;
  _GraphicMaterialSetNode = nullptr;
  _DefaultViewNode = nullptr;
  _SpecificExtensionSetNode = nullptr;

  _GraphicPropertiesAspectList.RemoveAll();
  _RepFormatList.RemoveAll();

  // Tables may be null by now, as those that stay empty are dropped at opening; delete accepts
  // null.
  delete _AlternateViewTable;
  delete _Instance3DTable;
  delete _Reference3DTable;
  delete _InstanceRepTable;
  delete _ReferenceRepTable;
  delete _SpecificExtensionTable;
  delete _RepresentationTable;
  delete _UserDefinedAttributeTable;
  delete _SchemaTypeTable;
}

// Creates the index on first use, so a parser that never needs it pays nothing; later calls return
// the same object.
ZEMKovexDocumentIndex& ZEMKovexParser::Index() {
  if (!_DocumentIndex) _DocumentIndex = std::make_unique<ZEMKovexDocumentIndex>();
  return *_DocumentIndex;
}

// The static local is initialised once, on the first call, and every later call returns the same
// pointer.
const ZEMMetaObject* ZEMKovexParser::MetaObject() {
  // Made once, also when parsers on several threads ask first at once.
  static const ZEMMetaObject* parserMetaObject = fct_RetrieveMetaObject(
      "ZEMKovexParser", 1, ZEMBaseUnknown::MetaObject(), "ZEMNull", "ZEMKovexImportTools", sizeof(ZEMKovexParser));
  return parserMetaObject;
}
const ZEMMetaObject* ZEMKovexParser::GetMetaObject() const { return MetaObject(); }
const char* ZEMKovexParser::IsA() const { return MetaObject()->IsA(); }
int ZEMKovexParser::IsAKindOf(const char* name) const { return MetaObject()->IsAKindOf(name); }

// Hands out the parser's own pointer, not a copy of the element, so the caller must not delete it
// or use it after the parser is destroyed. A missing section still gives S_OK with a null result;
// E_FAIL means only that out itself was null.
HRESULT ZEMKovexParser::CopyOut(ZEMLightXmlElementItf* member, ZEMLightXmlElementItf** out) {
  if (!out) return E_FAIL;
  *out = member;
  return S_OK;
}

HRESULT ZEMKovexParser::GetKovexRootNode(ZEMLightXmlElementItf** root) { return CopyOut(_RootNode, root); }
HRESULT ZEMKovexParser::GetDefaultSessionPropertiesNode(ZEMLightXmlElementItf** node) {
  return CopyOut(_DefaultSessionPropertiesNode, node);
}
HRESULT ZEMKovexParser::GetDefaultViewNode(ZEMLightXmlElementItf** node) { return CopyOut(_DefaultViewNode, node); }
HRESULT ZEMKovexParser::GetGraphicMaterialSetNode(ZEMLightXmlElementItf** node) {
  return CopyOut(_GraphicMaterialSetNode, node);
}
// Set during indexing by the Reference3D whose identifier equals the root number of the product
// structure; null when none matches.
HRESULT ZEMKovexParser::GetProductStructureRootReference(ZEMLightXmlElementItf** reference) {
  return CopyOut(_ProductStructureRootReference, reference);
}
HRESULT ZEMKovexParser::GetSpecificExtensionSetNode(ZEMLightXmlElementItf** node) {
  return CopyOut(_SpecificExtensionSetNode, node);
}

HRESULT ZEMKovexParser::GetKovexSchemaVersion(unsigned short& major, unsigned short& minor) {
  // Keeps the low 16 bits: 4 stays 4, while 65540 would also come out as 4. Both numbers are 0
  // until a version has been read.
  major = static_cast<unsigned short>(_SchemaMajorVersion & 0xFFFF);
  minor = static_cast<unsigned short>(_SchemaMinorVersion & 0xFFFF);
  return S_OK;
}

// For an archive this is the root document named by the manifest, or the file name part of the
// opened path when there is no manifest root; for a plain document it is the path as given to
// InitParsing.
HRESULT ZEMKovexParser::GetFilePath(ZEMUnicodeString& path) {
  path = _FilePath;
  return S_OK;
}

// Stores the detail for GetFailureDetail, replacing any earlier one, and also traces it. It
// returns no status, so the caller decides whether the opening goes on.
void ZEMKovexParser::ReportNumberingStop(const ZEMUnicodeString& detail) {
  RecordFailureDetail(detail);
  ZEMKovexImportToolsTraces.TraPutLN(detail.Utf8().c_str());
}
