// Opening a Kovex document from a path: the archive, its manifest, the root
// document, then the parsing sequence and the occurrence numbering.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ZEMFileUtilities.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {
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
// Whether the file begins as a ZIP archive does: then libzip's complaint
// says more than an XML parser reading its bytes would.
bool LooksLikeZip(const ZEMUnicodeString& path) {
  std::FILE* file = std::fopen(path.ConvertToChar(), "rb");
  if (!file) return false;
  char start[4] = {};
  size_t n = std::fread(start, 1, sizeof start, file);
  std::fclose(file);
  return n == sizeof start && std::memcmp(start, "PK", 2) == 0;
}
}  // namespace

HRESULT ZEMKovexParser::InitParsing(const ZEMUnicodeString& path) {
  if (!_ImportManager) return RecordFailureDetail("no import manager");
  // A parser opens one document; a second opening would orphan the first tree.
  if (_RootNode) return RecordFailureDetail("this parser has a document open already");
  _FailureDetail = ZEMUnicodeString();

  ZEMUnicodeString* resolved = nullptr;
  if (FAILED(ZEMGetRealPath(path, resolved, 0)) || !resolved)
    return RecordFailureDetail(ZEMUnicodeString(path.Utf8() + ": " + std::strerror(errno)));
  ZEMUnicodeString archivePath = *resolved;
  delete resolved;

  _TempDirectory = TemporaryDirectory();

  ZEMLocalCopy localCopy;
  if (path.SearchSubString(kRemoteMarker, 0) >= 0) {
    if (FAILED(localCopy.Make(archivePath, _TempDirectory)))
      return RecordFailureDetail(ZEMUnicodeString("cannot copy " + path.Utf8() + " into " + _TempDirectory.Utf8()));
    archivePath = localCopy.Path();
  }

  // The document's own manager, with the settings of the one the parser
  // had: what other parsers open later leaves what this one reads alone.
  ZEMIKovexImportManager* own = _ImportManager->CreateDocumentManager();
  if (!own) return RecordFailureDetail("cannot make an import manager for the document");
  if (_DocumentImportManager) _DocumentImportManager->Release();
  _DocumentImportManager = own;
  _ImportManager = own;

  ZEMUnicodeString rootName = path;
  bool archive = _ImportManager->LoadArchive(archivePath) == S_OK;
  ZEMUnicodeString archiveFailure = archive ? ZEMUnicodeString() : _ImportManager->GetLastFailureDetail();
  bool manifest = false;
  if (archive) {
    manifest = ReadManifestRoot(_ImportManager, rootName);
    if (manifest) {
      ZEMKovexImportUtilities::SetKovexProductFile(rootName);
    } else {
      ZEMUnicodeString directory;
      ZEMSplitPath(path, directory, rootName);
    }
    _FilePath = rootName;
  } else {
    // A plain document: it and the files it names are read from its own folder.
    _FilePath = rootName;
    ZEMUnicodeString folder;
    ZEMSplitPath(archivePath, folder, rootName);
    _ImportManager->SetDocumentFolder(folder);
  }
  // Hosts that read the document's entries through the process-wide manager
  // find there what the parser opened last, as they always have; the parser
  // itself reads through its own.
  if (_SharedImportManager && _SharedImportManager != _ImportManager) {
    bool shared = _SharedImportManager->LoadArchive(archivePath) == S_OK;
    if (!archive && !shared) {
      ZEMUnicodeString folder, file;
      ZEMSplitPath(archivePath, folder, file);
      _SharedImportManager->SetDocumentFolder(folder);
    }
  }
  localCopy.Remove();

  HRESULT requested = _ImportManager->GetRootXmlEntry(rootName, _RootNode);
  if (_RootNode && FAILED(requested) && _RootNode->GetValue().Compare(ZEMUnicodeString())) {
    if (!archive && LooksLikeZip(archivePath))
      RecordFailureDetail(ZEMUnicodeString("begins as a ZIP archive but does not read as one (truncated or "
                                           "damaged?): " + archiveFailure.Utf8()));
    else if (archive && !manifest)
      RecordFailureDetail(ZEMUnicodeString("the archive has no Manifest.xml naming a root document, and no entry '" +
                                           rootName.Utf8() + "'"));
    else
      RecordManagerFailure("");
    return ZEM_S_ROOT_DOCUMENT_UNREADABLE;
  }

  HRESULT result = RunParsingSequence();
  if (FAILED(result)) return result;

  if (_SchemaMajorVersion >= 4) {
    static_cast<void>(NumberOccurences());
    if (_IntegrityChecked && !_IntegrityCertified) result = ZEM_S_INTEGRITY_FAILED;
  }
  return result;
}
