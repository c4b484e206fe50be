#include "ZEMKovexImportManager.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZEMLightXmlElementFactory.h"
#include "ZEMPixelImage.h"

const ZEMIID IID_ZEMIKovexImportManager = {0x5a454d01, 0x4b4f, 0x5645, {0x58, 0x49, 0x4d, 0x50, 0x4f, 0x52, 0x54, 0x01}};

namespace {
constexpr uint64_t kLargestLimit = 0xFFFFFFFFull;
constexpr size_t kFirstBlock = size_t(1) << 20;

// A malloc block that grows as data arrives, so that no allocation is sized
// by a length the data has not backed yet.
class GrowingBlock {
 public:
  ~GrowingBlock() { std::free(_Data); }
  bool Reserve(size_t capacity) {
    if (capacity <= _Capacity) return true;
    void* grown = std::realloc(_Data, capacity);
    if (!grown) return false;
    _Data = static_cast<unsigned char*>(grown);
    _Capacity = capacity;
    return true;
  }
  unsigned char* Tail() { return _Data + _Size; }
  size_t Room() const { return _Capacity - _Size; }
  void Grew(size_t n) { _Size += n; }
  size_t Size() const { return _Size; }
  size_t Capacity() const { return _Capacity; }
  unsigned char* Release() {
    if (!Reserve(_Size ? _Size : 1)) return nullptr;
    unsigned char* data = _Data;
    _Data = nullptr;
    return data;
  }

 private:
  unsigned char* _Data = nullptr;
  size_t _Size = 0;
  size_t _Capacity = 0;
};

// Reads up to limit bytes with read(handle, buffer, room) -> count, or -1.
// Answers false on a read error or when more than limit bytes come.
template <typename Read>
bool ReadAll(GrowingBlock& block, uint64_t limit, size_t expected, Read read) {
  size_t first = static_cast<size_t>(std::min<uint64_t>({expected + 1, kFirstBlock, limit + 1}));
  if (!block.Reserve(std::max<size_t>(first, 1))) return false;
  for (;;) {
    if (block.Room() == 0) {
      uint64_t next = std::min<uint64_t>(uint64_t(block.Capacity()) * 2, limit + 1);
      if (next <= block.Capacity() || !block.Reserve(static_cast<size_t>(next))) return false;
    }
    int64_t n = read(block.Tail(), block.Room());
    if (n < 0) return false;
    if (n == 0) return true;
    block.Grew(static_cast<size_t>(n));
    if (block.Size() > limit) return false;
  }
}

HRESULT ParseInto(unsigned char* bytes, size_t length, ZEMLightXmlElementItf*& root) {
  HRESULT status = ZEMLightXmlParse(bytes, length, root);
  std::free(bytes);
  return SUCCEEDED(status) ? S_OK : ZEM_E_ENTRY_NOT_XML;
}
}  // namespace

ZEMKovexImportManager::~ZEMKovexImportManager() { CloseArchive(); }

const ZEMMetaObject* ZEMKovexImportManager::MetaObject() {
  static const ZEMMetaObject* meta =
      fct_RetrieveMetaObject("ZEMKovexImportManager", 1, ZEMBaseUnknown::MetaObject(), "ZEMNull",
                             "ZEMKovexInterfaces", sizeof(ZEMKovexImportManager));
  return meta;
}
const ZEMMetaObject* ZEMKovexImportManager::GetMetaObject() const { return MetaObject(); }

HRESULT ZEMKovexImportManager::QueryInterface(const ZEMIID& iid, void** object) {
  if (object && iid == IID_ZEMIKovexImportManager) {
    AddRef();
    *object = static_cast<ZEMIKovexImportManager*>(this);
    return S_OK;
  }
  return ZEMBaseUnknown::QueryInterface(iid, object);
}

void ZEMKovexImportManager::CloseArchive() {
  if (_Archive) zip_discard(_Archive);
  _Archive = nullptr;
  _ArchivePath = ZEMUnicodeString();
}

HRESULT ZEMKovexImportManager::LoadArchive(const ZEMUnicodeString& path) {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  CloseArchive();
  int error = 0;
  zip* archive = zip_open(path.ConvertToChar(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) return ZEM_E_NOT_AN_ARCHIVE;
  _Archive = archive;
  _ArchivePath = path;
  return S_OK;
}

void ZEMKovexImportManager::SetEntrySizeLimit(uint64_t bytes) {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  _EntrySizeLimit = std::min(bytes, kLargestLimit);
}

uint64_t ZEMKovexImportManager::GetEntrySizeLimit() const {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  return _EntrySizeLimit;
}

void ZEMKovexImportManager::CopySettingsFrom(const ZEMKovexImportManager& other) {
  std::scoped_lock hold(_Lock, other._Lock);
  _EntrySizeLimit = other._EntrySizeLimit;
}

ZEMIKovexImportManager* ZEMKovexImportManager::CreateDocumentManager() {
  auto* manager = new ZEMKovexImportManager;
  manager->CopySettingsFrom(*this);
  return manager;
}

ZEMUnicodeString ZEMKovexImportManager::GetArchivePath() const {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  return _ArchivePath;
}

HRESULT ZEMKovexImportManager::ReadArchiveEntry(int64_t index, unsigned char*& bytes, size_t& length) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(_Archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) return ZEM_E_ENTRY_UNREADABLE;
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > _EntrySizeLimit) return ZEM_E_ENTRY_UNREADABLE;
  zip_file_t* file = zip_fopen_index(_Archive, static_cast<zip_uint64_t>(index), 0);
  if (!file) return ZEM_E_ENTRY_UNREADABLE;  // encrypted, unsupported method, bad header
  bool sized = (stat.valid & ZIP_STAT_SIZE) != 0;
  size_t expected = sized ? static_cast<size_t>(stat.size) : 0;
  GrowingBlock block;
  // libzip checks the CRC and the size at the end of the data: a mismatch
  // comes back as a read error. Reading stops one byte past the declared
  // size, so data that inflates beyond it costs no more than that size.
  bool complete = ReadAll(block, sized ? stat.size : _EntrySizeLimit, expected, [file](unsigned char* to, size_t room) {
    return static_cast<int64_t>(zip_fread(file, to, room));
  });
  zip_fclose(file);
  if (!complete || (sized && block.Size() != expected)) return ZEM_E_ENTRY_UNREADABLE;
  length = block.Size();
  bytes = block.Release();
  return bytes ? S_OK : E_OUTOFMEMORY;
}

HRESULT ZEMKovexImportManager::ReadFile(const ZEMUnicodeString& path, unsigned char*& bytes, size_t& length) const {
  struct stat info;
  if (path.IsEmpty() || ::stat(path.ConvertToChar(), &info) != 0 || !S_ISREG(info.st_mode))
    return ZEM_E_ENTRY_UNREADABLE;
  if (static_cast<uint64_t>(info.st_size) > _EntrySizeLimit) return ZEM_E_ENTRY_UNREADABLE;
  std::FILE* file = std::fopen(path.ConvertToChar(), "rb");
  if (!file) return ZEM_E_ENTRY_UNREADABLE;
  GrowingBlock block;
  bool complete = ReadAll(block, _EntrySizeLimit, static_cast<size_t>(info.st_size),
                          [file](unsigned char* to, size_t room) -> int64_t {
                            size_t n = std::fread(to, 1, room, file);
                            return (n == 0 && std::ferror(file)) ? -1 : static_cast<int64_t>(n);
                          });
  std::fclose(file);
  if (!complete) return ZEM_E_ENTRY_UNREADABLE;
  length = block.Size();
  bytes = block.Release();
  return bytes ? S_OK : E_OUTOFMEMORY;
}

HRESULT ZEMKovexImportManager::ReadEntry(const ZEMUnicodeString& name, unsigned char*& bytes, size_t& length) const {
  bytes = nullptr;
  length = 0;
  // While an archive is open its entries are all there is: a name taken from
  // a stranger's archive never reaches the local disk.
  if (!_Archive) return ReadFile(name, bytes, length);
  if (name.IsEmpty()) return ZEM_E_ENTRY_UNREADABLE;
  int64_t index = zip_name_locate(_Archive, name.ConvertToChar(), 0);
  return index >= 0 ? ReadArchiveEntry(index, bytes, length) : ZEM_E_ENTRY_UNREADABLE;
}

HRESULT ZEMKovexImportManager::GetXmlEntry(const ZEMUnicodeString& name, ZEMLightXmlElementItf*& root) {
  root = nullptr;
  unsigned char* bytes = nullptr;
  size_t length = 0;
  HRESULT status = E_FAIL;
  {
    std::lock_guard<std::recursive_mutex> hold(_Lock);
    status = ReadEntry(name, bytes, length);
  }
  if (SUCCEEDED(status)) status = ParseInto(bytes, length, root);
  if (FAILED(status) && !root) root = ZEMLightXmlElementFactory().CreateElement();
  return status;
}

HRESULT ZEMKovexImportManager::GetEntryBuffer(const ZEMUnicodeString& name, unsigned char*& bytes,
                                              unsigned int& length) {
  size_t size = 0;
  length = 0;
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  HRESULT status = ReadEntry(name, bytes, size);
  if (SUCCEEDED(status)) length = static_cast<unsigned int>(size);
  return status;
}

HRESULT ZEMKovexImportManager::GetTextureImage(const ZEMUnicodeString& name, ZEMBaseUnknown*& image) {
  image = nullptr;
  unsigned char* bytes = nullptr;
  size_t length = 0;
  HRESULT status = E_FAIL;
  {
    std::lock_guard<std::recursive_mutex> hold(_Lock);
    status = ReadEntry(name, bytes, length);
  }
  if (FAILED(status)) return status;
  image = new ZEMPixelImage(name, bytes, length);
  std::free(bytes);
  return S_OK;
}

unsigned int ZEMKovexImportManager::GetEntryCount() {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  if (!_Archive) return 0;
  zip_int64_t count = zip_get_num_entries(_Archive, 0);
  return count > 0 ? static_cast<unsigned int>(std::min<zip_int64_t>(count, 0xFFFFFFFF)) : 0;
}

HRESULT ZEMKovexImportManager::GetEntryName(unsigned int index, ZEMUnicodeString& name) {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  if (index >= GetEntryCount()) return E_INVALIDARG;
  const char* entry = zip_get_name(_Archive, index, 0);
  if (!entry) return E_FAIL;
  name = entry;
  return S_OK;
}

HRESULT ZEMKovexImportManager::GetEntryTime(unsigned int index, int64_t& time) {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  if (index >= GetEntryCount()) return E_INVALIDARG;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(_Archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_MTIME)) return E_FAIL;
  time = static_cast<int64_t>(stat.mtime);
  return S_OK;
}
