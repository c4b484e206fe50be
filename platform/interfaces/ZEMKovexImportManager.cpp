#include "ZEMKovexImportManager.h"

#include <libdeflate.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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
  // Hands over the block with one byte of room past the data, set to 0.
  unsigned char* Release() {
    if (!Reserve(_Size + 1)) return nullptr;
    _Data[_Size] = 0;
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

std::string Quoted(const char* name) { return std::string("\"") + (name ? name : "") + "\""; }

struct InflaterDeleter {
  void operator()(libdeflate_decompressor* inflater) const { libdeflate_free_decompressor(inflater); }
};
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
  CloseArchive();
  int error = 0;
  zip* archive = zip_open(path.ConvertToChar(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) return ZEM_E_NOT_AN_ARCHIVE;
  _Archive = archive;
  _ArchivePath = path;
  return S_OK;
}

void ZEMKovexImportManager::SetEntrySizeLimit(uint64_t bytes) { _EntrySizeLimit = std::min(bytes, kLargestLimit); }

void ZEMKovexImportManager::SetRootDocumentSizeLimit(uint64_t bytes) {
  _RootDocumentSizeLimit = std::min(bytes, kLargestLimit);
}

// A deflated entry whose sizes and CRC are known is read raw and inflated in
// one call by libdeflate, then checked against its CRC. The output block is
// sized from the declared size, which the ratio limit has bounded by the
// compressed bytes actually read.
HRESULT ZEMKovexImportManager::InflateWhole(zip_stat_t& stat, unsigned char*& bytes, size_t& length) {
  zip_file_t* file = zip_fopen_index(_Archive, stat.index, ZIP_FL_COMPRESSED);
  if (!file) return ZEM_E_ENTRY_UNREADABLE;
  GrowingBlock compressed;
  bool complete = ReadAll(compressed, stat.comp_size, static_cast<size_t>(stat.comp_size),
                          [file](unsigned char* to, size_t room) { return static_cast<int64_t>(zip_fread(file, to, room)); });
  zip_fclose(file);
  if (!complete || compressed.Size() != stat.comp_size) return ZEM_E_ENTRY_UNREADABLE;
  std::unique_ptr<libdeflate_decompressor, InflaterDeleter> inflater(libdeflate_alloc_decompressor());
  if (!inflater) return E_OUTOFMEMORY;
  const size_t size = static_cast<size_t>(stat.size);
  GrowingBlock inflated;
  if (!inflated.Reserve(size + 1)) return E_OUTOFMEMORY;
  size_t produced = 0;
  unsigned char* data = compressed.Release();
  std::unique_ptr<unsigned char, decltype(&std::free)> input(data, &std::free);
  if (!data) return E_OUTOFMEMORY;
  libdeflate_result result =
      libdeflate_deflate_decompress(inflater.get(), data, static_cast<size_t>(stat.comp_size), inflated.Tail(), size, &produced);
  input.reset();
  if (result != LIBDEFLATE_SUCCESS || produced != size || libdeflate_crc32(0, inflated.Tail(), size) != stat.crc)
    return ZEM_E_ENTRY_UNREADABLE;
  inflated.Grew(size);
  length = size;
  bytes = inflated.Release();
  return bytes ? S_OK : E_OUTOFMEMORY;
}

// The limit that decided a size refusal, in words.
const char* ZEMKovexImportManager::LimitName(uint64_t limit) const {
  return limit == _EntrySizeLimit ? "entry size limit" : "root document size limit";
}

HRESULT ZEMKovexImportManager::ReadArchiveEntry(int64_t index, uint64_t limit, unsigned char*& bytes, size_t& length) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  const char* name = zip_get_name(_Archive, static_cast<zip_uint64_t>(index), 0);
  if (zip_stat_index(_Archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) return ZEM_E_ENTRY_UNREADABLE;
  bool sized = (stat.valid & ZIP_STAT_SIZE) != 0;
  if (sized && stat.size > limit) {
    NoteLimit("entry " + Quoted(name) + " is larger than the " + LimitName(limit) + " of " + std::to_string(limit) +
              " bytes");
    return ZEM_E_ENTRY_UNREADABLE;
  }
  // Data can never inflate past its declared size (reading stops there), so
  // the declared sizes decide the ratio.
  const bool knownSizes = sized && (stat.valid & ZIP_STAT_COMP_SIZE);
  if (knownSizes && _InflationRatioLimit && stat.size > _InflationSizeFloor &&
      (stat.comp_size == 0 || stat.size / stat.comp_size > _InflationRatioLimit ||
       (stat.size / stat.comp_size == _InflationRatioLimit && stat.size % stat.comp_size))) {
    NoteLimit("entry " + Quoted(name) + " inflates past the ratio limit of " + std::to_string(_InflationRatioLimit) +
              " (" + std::to_string(stat.size) + " bytes from " + std::to_string(stat.comp_size) + ")");
    return ZEM_E_ENTRY_UNREADABLE;
  }
  const uint64_t wholeValid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                              ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_INDEX;
  if ((stat.valid & wholeValid) == wholeValid && stat.comp_method == ZIP_CM_DEFLATE &&
      stat.encryption_method == ZIP_EM_NONE && _InflationRatioLimit)
    return InflateWhole(stat, bytes, length);

  zip_file_t* file = zip_fopen_index(_Archive, static_cast<zip_uint64_t>(index), 0);
  if (!file) return ZEM_E_ENTRY_UNREADABLE;  // encrypted, unsupported method, bad header
  size_t expected = sized ? static_cast<size_t>(stat.size) : 0;
  GrowingBlock block;
  // libzip checks the CRC and the size at the end of the data: a mismatch
  // comes back as a read error. Reading stops one byte past the declared
  // size, so data that inflates beyond it costs no more than that size.
  bool complete = ReadAll(block, sized ? stat.size : limit, expected, [file](unsigned char* to, size_t room) {
    return static_cast<int64_t>(zip_fread(file, to, room));
  });
  zip_fclose(file);
  if (!complete || (sized && block.Size() != expected)) return ZEM_E_ENTRY_UNREADABLE;
  length = block.Size();
  bytes = block.Release();
  return bytes ? S_OK : E_OUTOFMEMORY;
}

HRESULT ZEMKovexImportManager::ReadFile(const ZEMUnicodeString& path, uint64_t limit, unsigned char*& bytes,
                                        size_t& length) {
  struct stat info;
  if (path.IsEmpty() || ::stat(path.ConvertToChar(), &info) != 0 || !S_ISREG(info.st_mode))
    return ZEM_E_ENTRY_UNREADABLE;
  if (static_cast<uint64_t>(info.st_size) > limit) {
    NoteLimit("file " + Quoted(path.ConvertToChar()) + " is larger than the " + LimitName(limit) + " of " +
              std::to_string(limit) + " bytes");
    return ZEM_E_ENTRY_UNREADABLE;
  }
  std::FILE* file = std::fopen(path.ConvertToChar(), "rb");
  if (!file) return ZEM_E_ENTRY_UNREADABLE;
  GrowingBlock block;
  bool complete = ReadAll(block, limit, static_cast<size_t>(info.st_size),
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

HRESULT ZEMKovexImportManager::ReadEntry(const ZEMUnicodeString& name, uint64_t limit, unsigned char*& bytes,
                                         size_t& length) {
  bytes = nullptr;
  length = 0;
  _LimitDetail.clear();
  // While an archive is open its entries are all there is: a name taken from
  // a stranger's archive never reaches the local disk.
  if (!_Archive) return ReadFile(name, limit, bytes, length);
  if (name.IsEmpty()) return ZEM_E_ENTRY_UNREADABLE;
  int64_t index = zip_name_locate(_Archive, name.ConvertToChar(), 0);
  return index >= 0 ? ReadArchiveEntry(index, limit, bytes, length) : ZEM_E_ENTRY_UNREADABLE;
}

HRESULT ZEMKovexImportManager::ReadXmlEntry(const ZEMUnicodeString& name, uint64_t limit, ZEMLightXmlElementItf*& root) {
  root = nullptr;
  unsigned char* bytes = nullptr;
  size_t length = 0;
  HRESULT status = ReadEntry(name, limit, bytes, length);
  if (SUCCEEDED(status)) {
    // The tree is read in place and keeps the bytes for its texts.
    ZEMLightXmlParseOptions options;
    options.depthLimit = static_cast<size_t>(_ElementDepthLimit);
    status = ZEMLightXmlParseOwned(bytes, length, root, options);
    if (status == ZEM_E_XML_TOO_DEEP)
      NoteLimit("entry " + Quoted(name.ConvertToChar()) + " nests elements deeper than the depth limit of " +
                std::to_string(_ElementDepthLimit));
    if (FAILED(status)) status = status == E_OUTOFMEMORY ? status : ZEM_E_ENTRY_NOT_XML;
  }
  if (FAILED(status) && !root) root = ZEMLightXmlElementFactory().CreateElement();
  return status;
}

HRESULT ZEMKovexImportManager::GetXmlEntry(const ZEMUnicodeString& name, ZEMLightXmlElementItf*& root) {
  return ReadXmlEntry(name, _EntrySizeLimit, root);
}

HRESULT ZEMKovexImportManager::GetRootXmlEntry(const ZEMUnicodeString& name, ZEMLightXmlElementItf*& root) {
  return ReadXmlEntry(name, std::min(_EntrySizeLimit, _RootDocumentSizeLimit), root);
}

HRESULT ZEMKovexImportManager::GetEntryBuffer(const ZEMUnicodeString& name, unsigned char*& bytes,
                                              unsigned int& length) {
  size_t size = 0;
  length = 0;
  HRESULT status = ReadEntry(name, _EntrySizeLimit, bytes, size);
  if (SUCCEEDED(status)) length = static_cast<unsigned int>(size);
  return status;
}

HRESULT ZEMKovexImportManager::GetTextureImage(const ZEMUnicodeString& name, ZEMBaseUnknown*& image) {
  image = nullptr;
  unsigned char* bytes = nullptr;
  size_t length = 0;
  HRESULT status = ReadEntry(name, _EntrySizeLimit, bytes, length);
  if (FAILED(status)) return status;
  image = new ZEMPixelImage(name, bytes, length);
  std::free(bytes);
  return S_OK;
}

unsigned int ZEMKovexImportManager::GetEntryCount() {
  if (!_Archive) return 0;
  zip_int64_t count = zip_get_num_entries(_Archive, 0);
  return count > 0 ? static_cast<unsigned int>(std::min<zip_int64_t>(count, 0xFFFFFFFF)) : 0;
}

HRESULT ZEMKovexImportManager::GetEntryName(unsigned int index, ZEMUnicodeString& name) {
  if (index >= GetEntryCount()) return E_INVALIDARG;
  const char* entry = zip_get_name(_Archive, index, 0);
  if (!entry) return E_FAIL;
  name = entry;
  return S_OK;
}

HRESULT ZEMKovexImportManager::GetEntryTime(unsigned int index, int64_t& time) {
  if (index >= GetEntryCount()) return E_INVALIDARG;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(_Archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_MTIME)) return E_FAIL;
  time = static_cast<int64_t>(stat.mtime);
  return S_OK;
}
