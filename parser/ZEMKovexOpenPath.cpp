// Opening a Kovex document from a path: the archive, its manifest, the root
// document, then the parsing sequence and the occurrence numbering.
#include "ZEMFileUtilities.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {
constexpr HRESULT kIntegrityCertificateFailed = 26;
constexpr HRESULT kRootDocumentUnreadable = 32;

const ZEMUnicodeString kRemoteMarker("http://");

// A local copy of a document given by a location that contains "http://".
// It has a unique name of its own and is removed when the object goes,
// whichever way the opening ends.
class ZEMLocalCopy {
 public:
  ZEMLocalCopy() = default;
  ~ZEMLocalCopy() { Remove(); }
  ZEMLocalCopy(const ZEMLocalCopy&) = delete;
  ZEMLocalCopy& operator=(const ZEMLocalCopy&) = delete;

  HRESULT Make(const ZEMUnicodeString& source, const ZEMUnicodeString& directory) {
    if (FAILED(ZEMCreateTempFile(directory, "kovex-", ".kovex", _Path))) return E_FAIL;
    _Made = true;
    return ZEMFCopy(source, _Path, 1) < 0 ? E_FAIL : S_OK;
  }
  void Remove() {
    if (_Made) ZEMDeleteFile(_Path);
    _Made = false;
  }
  const ZEMUnicodeString& Path() const { return _Path; }

 private:
  ZEMUnicodeString _Path;
  bool _Made = false;
};

ZEMUnicodeString TemporaryDirectory() {
  if (const char* fromEnvironment = ZEMGetEnv("ZEMTemp")) return ZEMUnicodeString(fromEnvironment);
  ZEMUnicodeString directory;
  ZEMGetTempDirectory(directory);
  return directory;
}

// The text of the manifest's root-document child; false when the manifest is
// missing or names none.
bool ReadManifestRoot(ZEMIKovexImportManager* manager, ZEMUnicodeString& rootName) {
  ZEMLightXmlElementItf* manifest = nullptr;
  HRESULT status = manager->GetXmlEntry(MANIFEST_S, manifest);
  bool found = false;
  if (SUCCEEDED(status) && manifest) {
    ZEMXmlPosition position = manifest->GetFirstChildPosition();
    while (position && !found) {
      ZEMLightXmlElementItf* child = manifest->GetNextChild(position);
      if (child && child->GetTag() == ROOT_MANIFEST_TAG_S) {
        rootName = child->GetValue();
        found = true;
      }
    }
  }
  delete manifest;
  return found;
}
}  // namespace

HRESULT ZEMKovexParser::InitParsing(const ZEMUnicodeString& path) {
  if (!_ImportManager) return E_FAIL;
  // A parser opens one document; a second opening would orphan the first tree.
  if (_RootNode) return E_FAIL;

  ZEMUnicodeString* resolved = nullptr;
  if (FAILED(ZEMGetRealPath(path, resolved, 0)) || !resolved) return E_FAIL;
  ZEMUnicodeString archivePath = *resolved;
  delete resolved;

  _TempDirectory = TemporaryDirectory();

  ZEMLocalCopy localCopy;
  if (path.SearchSubString(kRemoteMarker, 0) >= 0) {
    if (FAILED(localCopy.Make(archivePath, _TempDirectory))) return E_FAIL;
    archivePath = localCopy.Path();
  }

  // The document's own manager, with the settings of the one the parser
  // had: what other parsers open later leaves what this one reads alone.
  ZEMIKovexImportManager* own = _ImportManager->CreateDocumentManager();
  if (!own) return E_FAIL;
  if (_DocumentImportManager) _DocumentImportManager->Release();
  _DocumentImportManager = own;
  _ImportManager = own;

  ZEMUnicodeString rootName = path;
  if (_ImportManager->LoadArchive(archivePath) == S_OK) {
    if (ReadManifestRoot(_ImportManager, rootName)) {
      ZEMKovexImportUtilities::SetKovexProductFile(rootName);
    } else {
      ZEMUnicodeString directory;
      ZEMSplitPath(path, directory, rootName);
    }
  }
  _FilePath = rootName;
  localCopy.Remove();

  HRESULT requested = _ImportManager->GetXmlEntry(rootName, _RootNode);
  if (_RootNode && FAILED(requested) && _RootNode->GetValue().Compare(ZEMUnicodeString()))
    return kRootDocumentUnreadable;

  HRESULT result = RunParsingSequence();
  if (FAILED(result)) return result;

  if (_SchemaMajorVersion >= 4) {
    NumberOccurences();
    if (_IntegrityChecked && !_IntegrityCertified) result = kIntegrityCertificateFailed;
  }
  return result;
}
