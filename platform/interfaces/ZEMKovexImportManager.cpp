/*
 * Reads named entries into malloc blocks, from a ZIP archive through libzip or from plain files
 * when no archive is open, and turns them into XML trees, raw buffers or images. The reading calls
 * take the recursive lock, clear the failure detail and go to ReadEntry, which picks ReadFile or
 * ReadArchiveEntry; the latter passes plain deflated entries on to InflateWhole. These helpers
 * take no lock themselves and rely on their caller holding it. Declared sizes are checked against
 * the limits before any data is read, and most failures leave their cause in words through Fail.
 */
#include "ZEMKovexImportManager.h"

#include <libdeflate.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "ZEMLightXmlElementFactory.h"
#include "ZEMPixelImage.h"

const ZEMIID IID_ZEMIKovexImportManager = {0x5a454d01, 0x4b4f, 0x5645, {0x58, 0x49, 0x4d, 0x50, 0x4f, 0x52, 0x54, 0x01}};

namespace {
// The largest value of a 32-bit length; the size setters clamp to it, so GetEntryBuffer can report
// a length as unsigned int without losing bits.
constexpr uint64_t kLargestLimit = 0xFFFFFFFFull;
// 1 MiB, the most that ReadAll allocates before any data has arrived.
constexpr size_t kFirstBlock = size_t(1) << 20;

// A malloc block that grows as data arrives, so that no allocation is sized
// by a length the data has not backed yet.
class GrowingBlock {
 public:
  ~GrowingBlock() { std::free(_Data); }
  bool Reserve(size_t capacity) {
    if (capacity <= _Capacity) return true;
    // A failed realloc leaves the old block valid, so _Data is replaced only on success and the
    // destructor can still free it.
    void* grown = std::realloc(_Data, capacity);
    if (!grown) return false;
    _Data = static_cast<unsigned char*>(grown);
    _Capacity = capacity;
    return true;
  }
  // The first free byte. Reserve may move the block, so the pointer must be fetched again after
  // it.
  unsigned char* Tail() { return _Data + _Size; }
  size_t Room() const { return _Capacity - _Size; }
  // Counts n bytes already written at Tail() as data; n must not exceed Room().
  void Grew(size_t n) { _Size += n; }
  size_t Size() const { return _Size; }
  size_t Capacity() const { return _Capacity; }
  // Hands over the block with one byte of room past the data, set to 0.
  unsigned char* Release() {
    // On failure the block keeps its data and frees it later. On success the caller frees the
    // result, and the block must not be used again because its size and capacity still describe
    // what was given away.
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
  // The extra byte lets the end of the data be seen without growing, and lets data past the limit
  // show itself. With expected and limit both 10, 11 bytes are reserved: 10 bytes leave room for
  // the read that answers 0, while an 11th byte makes the size exceed the limit.
  size_t first = static_cast<size_t>(std::min<uint64_t>({expected + 1, kFirstBlock, limit + 1}));
  if (!block.Reserve(std::max<size_t>(first, 1))) return false;
  for (;;) {
    if (block.Room() == 0) {
      // Doubles up to limit + 1. For an entry of 3 MiB read with that limit, the capacities are 1
      // MiB, 2 MiB and then 3 MiB + 1 byte.
      uint64_t next = std::min<uint64_t>(uint64_t(block.Capacity()) * 2, limit + 1);
      if (next <= block.Capacity() || !block.Reserve(static_cast<size_t>(next))) return false;
    }
    // The room is never 0 here, so a count of 0 can only mean the end of the data.
    int64_t n = read(block.Tail(), block.Room());
    if (n < 0) return false;
    if (n == 0) return true;
    block.Grew(static_cast<size_t>(n));
    if (block.Size() > limit) return false;
  }
}

// "NAME line L column C (byte B): what is wrong".
std::string XmlErrorText(const ZEMUnicodeString& name, const ZEMLightXmlError& error) {
  std::string text = name.Utf8();
  if (error.placed)
    text += " line " + std::to_string(error.line) + " column " + std::to_string(error.column) + " (byte " +
            std::to_string(error.offset) + ")";
  return text + ": " + error.description;
}

std::string LibzipText(int code) {
  // zip_open reports a bare code, not an archive to ask, so an error object is built around it.
  // The text is copied before zip_error_fini, which may free it.
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string LimitText(const std::string& what, uint64_t size, uint64_t limit, const char* limitName) {
  return what + " is " + std::to_string(size) + " bytes, larger than the " + limitName + " of " +
         std::to_string(limit) + " bytes";
}

// Lets a unique_ptr free the decompressor on every return of InflateWhole.
struct InflaterDeleter {
  void operator()(libdeflate_decompressor* inflater) const { libdeflate_free_decompressor(inflater); }
};

// A name that stays inside the folder it is read from: relative, no "..", no empty or "." part.
bool StaysInside(const std::string& name) {
  // A leading slash would make the path absolute.
  if (name.empty() || name.front() == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    // Whole parts are compared: "a/../b" is refused, while "a..b/c" passes because its dots are
    // only part of a name.
    if (part == "..") return false;
    start = end + 1;
  }
  return true;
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
  // The reference added here belongs to the caller. Other identifiers, and a null object pointer,
  // are left to the base class.
  if (object && iid == IID_ZEMIKovexImportManager) {
    AddRef();
    *object = static_cast<ZEMIKovexImportManager*>(this);
    return S_OK;
  }
  return ZEMBaseUnknown::QueryInterface(iid, object);
}

// Records the cause and returns status unchanged, so a failing step can end in one return
// statement. It is const because the reading helpers are, which requires _FailureDetail to be
// mutable.
HRESULT ZEMKovexImportManager::Fail(HRESULT status, const std::string& detail) const {
  _FailureDetail = ZEMUnicodeString(detail);
  return status;
}

void ZEMKovexImportManager::CloseArchive() {
  // zip_discard closes without writing anything back, unlike zip_close, which may try to save
  // changes and can fail.
  if (_Archive) zip_discard(_Archive);
  _Archive = nullptr;
  _ArchivePath = ZEMUnicodeString();
}

HRESULT ZEMKovexImportManager::LoadArchive(const ZEMUnicodeString& path) {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  // The old archive, folder and failure detail go before the new path is tried, so a failed load
  // cannot leave later reads working on the previous document.
  CloseArchive();
  _DocumentFolder = ZEMUnicodeString();
  _FailureDetail = ZEMUnicodeString();
  int error = 0;
  // ZIP_CHECKCONS asks libzip for stricter consistency checks, so an archive with contradictory
  // headers is refused here and not at some later entry.
  zip* archive = zip_open(path.ConvertToChar(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) return Fail(ZEM_E_NOT_AN_ARCHIVE, path.Utf8() + ": " + LibzipText(error));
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
  // Locks both managers together with deadlock avoidance; taking them one after the other could
  // block two threads copying in opposite directions. Only the limits are copied, not the archive,
  // folder or failure detail.
  std::scoped_lock hold(_Lock, other._Lock);
  _EntrySizeLimit = other._EntrySizeLimit;
  _InflationRatioLimit = other._InflationRatioLimit;
  _InflationSizeFloor = other._InflationSizeFloor;
  _RootDocumentSizeLimit = other._RootDocumentSizeLimit;
  _ElementDepthLimit = other._ElementDepthLimit;
}

ZEMIKovexImportManager* ZEMKovexImportManager::CreateDocumentManager() {
  auto* manager = new ZEMKovexImportManager;
  manager->CopySettingsFrom(*this);
  return manager;
}

void ZEMKovexImportManager::SetLastFailureDetail(const ZEMUnicodeString& detail) {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  _FailureDetail = detail;
}

void ZEMKovexImportManager::SetDocumentFolder(const ZEMUnicodeString& folder) {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  _DocumentFolder = folder;
}

ZEMUnicodeString ZEMKovexImportManager::GetArchivePath() const {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  // Returned by value, so the caller's text stays valid when another thread loads a different
  // archive.
  return _ArchivePath;
}

void ZEMKovexImportManager::SetRootDocumentSizeLimit(uint64_t bytes) {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  _RootDocumentSizeLimit = std::min(bytes, kLargestLimit);
}

uint64_t ZEMKovexImportManager::GetRootDocumentSizeLimit() const {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  return _RootDocumentSizeLimit;
}

void ZEMKovexImportManager::SetInflationRatioLimit(uint64_t ratio, uint64_t sizeFloor) {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  // Both values change under one lock, so a read never combines a new ratio with an old floor. A
  // ratio of 0 turns the check off and also keeps entries away from InflateWhole.
  _InflationRatioLimit = ratio;
  _InflationSizeFloor = sizeFloor;
}

uint64_t ZEMKovexImportManager::GetInflationRatioLimit() const {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  return _InflationRatioLimit;
}

uint64_t ZEMKovexImportManager::GetInflationSizeFloor() const {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  return _InflationSizeFloor;
}

void ZEMKovexImportManager::SetElementDepthLimit(uint64_t levels) {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  _ElementDepthLimit = levels;
}

uint64_t ZEMKovexImportManager::GetElementDepthLimit() const {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  return _ElementDepthLimit;
}

const char* ZEMKovexImportManager::LimitName(uint64_t limit) const {
  // Finds out which limit applied from its value alone, for the failure text. When both limits are
  // equal, the entry size limit is named.
  return limit == _EntrySizeLimit ? "entry size limit" : "root document size limit";
}

// A deflated entry whose sizes and CRC are known is read raw and inflated in
// one call by libdeflate, then checked against its CRC. The output block is
// sized from the declared size, which the ratio limit has bounded by the
// compressed bytes actually read.
HRESULT ZEMKovexImportManager::InflateWhole(const zip_stat_t& stat, const std::string& name, unsigned char*& bytes,
                                            size_t& length) const {
  // ZIP_FL_COMPRESSED makes libzip deliver the stored bytes without inflating them, so the size
  // and CRC of the result must be checked here.
  zip_file_t* file = zip_fopen_index(_Archive, stat.index, ZIP_FL_COMPRESSED);
  if (!file) return Fail(ZEM_E_ENTRY_UNREADABLE, name + ": " + zip_strerror(_Archive));
  GrowingBlock compressed;
  bool complete = ReadAll(compressed, stat.comp_size, static_cast<size_t>(stat.comp_size),
                          [file](unsigned char* to, size_t room) { return static_cast<int64_t>(zip_fread(file, to, room)); });
  // The error text belongs to the file handle, so it is copied before zip_fclose.
  std::string readError = complete ? "" : zip_file_strerror(file);
  zip_fclose(file);
  // ReadAll also succeeds when the data ends early, so the count is compared as well. libzip may
  // have no error to tell in that case, and the message then gives both sizes.
  if (!complete || compressed.Size() != stat.comp_size)
    return Fail(ZEM_E_ENTRY_UNREADABLE, name + ": " +
                                            (readError.empty() || readError == "No error"
                                                 ? std::to_string(compressed.Size()) + " compressed bytes where " +
                                                       std::to_string(stat.comp_size) + " are declared"
                                                 : readError));
  std::unique_ptr<libdeflate_decompressor, InflaterDeleter> inflater(libdeflate_alloc_decompressor());
  if (!inflater) return Fail(E_OUTOFMEMORY, name + ": out of memory");
  const size_t size = static_cast<size_t>(stat.size);
  GrowingBlock inflated;
  // The byte beyond size is for the terminating 0, so Release need not move or enlarge the block.
  if (!inflated.Reserve(size + 1)) return Fail(E_OUTOFMEMORY, name + ": out of memory");
  size_t produced = 0;
  // From here the compressed bytes belong to input, which frees them on each early return.
  std::unique_ptr<unsigned char, decltype(&std::free)> input(compressed.Release(), &std::free);
  if (!input) return Fail(E_OUTOFMEMORY, name + ": out of memory");
  libdeflate_result result = libdeflate_deflate_decompress(inflater.get(), input.get(), static_cast<size_t>(stat.comp_size),
                                                           inflated.Tail(), size, &produced);
  // Compressed bytes are no longer needed, so they go before the CRC pass over the result.
  input.reset();
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
    return Fail(ZEM_E_ENTRY_UNREADABLE, name + ": more data than the declared " + std::to_string(size) + " bytes");
  if (result != LIBDEFLATE_SUCCESS) return Fail(ZEM_E_ENTRY_UNREADABLE, name + ": damaged compressed data");
  // Because produced is passed to libdeflate, output shorter than the space given counts as
  // success there and has to be caught here.
  if (produced != size)
    return Fail(ZEM_E_ENTRY_UNREADABLE, name + ": " + std::to_string(produced) + " bytes where " +
                                            std::to_string(size) + " are declared");
  if (libdeflate_crc32(0, inflated.Tail(), size) != stat.crc)
    return Fail(ZEM_E_ENTRY_UNREADABLE, name + ": CRC error");
  // libdeflate wrote straight into the block, so its bytes are counted as data only now; Release
  // places the 0 after them.
  inflated.Grew(size);
  length = size;
  bytes = inflated.Release();
  return bytes ? S_OK : Fail(E_OUTOFMEMORY, name + ": out of memory");
}

// Checks the declared sizes, then reads the entry whole or in steps. The ratio test divides, since
// multiplying compressed size by ratio could overflow, and the remainder settles the equal case.
// With a ratio of 200 and a floor of 8 MiB, 50000 compressed bytes may declare 10000000: the
// quotient is 200 with no remainder. One byte more leaves a remainder and is refused.
HRESULT ZEMKovexImportManager::ReadArchiveEntry(int64_t index, uint64_t limit, unsigned char*& bytes,
                                                size_t& length) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  const char* entryName = zip_get_name(_Archive, static_cast<zip_uint64_t>(index), 0);
  std::string name = entryName ? entryName : "entry " + std::to_string(index);
  if (zip_stat_index(_Archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
    return Fail(ZEM_E_ENTRY_UNREADABLE, name + ": " + zip_strerror(_Archive));
  bool sized = (stat.valid & ZIP_STAT_SIZE) != 0;
  if (sized && stat.size > limit)
    return Fail(ZEM_E_ENTRY_UNREADABLE, LimitText(name, stat.size, limit, LimitName(limit)));
  // Data never inflates past its declared size (reading stops there), so
  // the declared sizes decide the ratio.
  if (sized && (stat.valid & ZIP_STAT_COMP_SIZE) && _InflationRatioLimit && stat.size > _InflationSizeFloor &&
      (stat.comp_size == 0 || stat.size / stat.comp_size > _InflationRatioLimit ||
       (stat.size / stat.comp_size == _InflationRatioLimit && stat.size % stat.comp_size)))
    return Fail(ZEM_E_ENTRY_UNREADABLE, "entry " + name + " inflates past the ratio limit of " +
                                            std::to_string(_InflationRatioLimit) + " (" + std::to_string(stat.size) +
                                            " bytes from " + std::to_string(stat.comp_size) + ")");
  // InflateWhole allocates the full declared size at once, so it needs each of these fields to be
  // known and the ratio limit to be on. Stored, encrypted or incompletely described entries take
  // the stepwise path below.
  const uint64_t wholeValid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                              ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_INDEX;
  if ((stat.valid & wholeValid) == wholeValid && stat.comp_method == ZIP_CM_DEFLATE &&
      stat.encryption_method == ZIP_EM_NONE && _InflationRatioLimit)
    return InflateWhole(stat, name, bytes, length);

  zip_file_t* file = zip_fopen_index(_Archive, static_cast<zip_uint64_t>(index), 0);
  // Encrypted, unsupported method, bad local header.
  if (!file) return Fail(ZEM_E_ENTRY_UNREADABLE, name + ": " + zip_strerror(_Archive));
  // With no declared size the block starts at one byte and doubles as data comes, up to the limit.
  size_t expected = sized ? static_cast<size_t>(stat.size) : 0;
  GrowingBlock block;
  // libzip checks the CRC and the size at the end of the data: a mismatch
  // comes back as a read error. Reading stops one byte past the declared
  // size, so data that inflates beyond it costs no more than that size.
  bool complete = ReadAll(block, sized ? stat.size : limit, expected, [file](unsigned char* to, size_t room) {
    return static_cast<int64_t>(zip_fread(file, to, room));
  });
  std::string readError = complete ? "" : zip_file_strerror(file);
  zip_fclose(file);
  if (!complete) {
    // No libzip error: the data ran past the size or the growing block could not grow.
    if (readError.empty() || readError == "No error")
      readError = block.Size() > expected ? "more data than the declared " + std::to_string(expected) + " bytes"
                                          : "out of memory";
    return Fail(ZEM_E_ENTRY_UNREADABLE, name + ": " + readError);
  }
  // Data that ends before the declared size is a failure too, even if libzip reported none.
  if (sized && block.Size() != expected)
    return Fail(ZEM_E_ENTRY_UNREADABLE, name + ": " + std::to_string(block.Size()) + " bytes where " +
                                            std::to_string(expected) + " are declared");
  length = block.Size();
  bytes = block.Release();
  return bytes ? S_OK : E_OUTOFMEMORY;
}

HRESULT ZEMKovexImportManager::ReadFile(const ZEMUnicodeString& path, uint64_t limit, unsigned char*& bytes,
                                        size_t& length) const {
  struct stat info;
  if (path.IsEmpty()) return Fail(ZEM_E_ENTRY_UNREADABLE, "empty file name");
  if (::stat(path.ConvertToChar(), &info) != 0) return Fail(ZEM_E_ENTRY_UNREADABLE, path.Utf8() + ": " + std::strerror(errno));
  // Directories, devices and pipes are refused before opening; a pipe could block the read, and
  // their st_size says nothing about the data to come.
  if (!S_ISREG(info.st_mode))
    return Fail(ZEM_E_ENTRY_UNREADABLE,
                path.Utf8() + (S_ISDIR(info.st_mode) ? ": is a directory" : ": not a regular file"));
  if (static_cast<uint64_t>(info.st_size) > limit)
    return Fail(ZEM_E_ENTRY_UNREADABLE,
                LimitText(path.Utf8(), static_cast<uint64_t>(info.st_size), limit, LimitName(limit)));
  std::FILE* file = std::fopen(path.ConvertToChar(), "rb");
  if (!file) return Fail(ZEM_E_ENTRY_UNREADABLE, path.Utf8() + ": " + std::strerror(errno));
  GrowingBlock block;
  // The file may grow after stat, so the limit is enforced again during the read and st_size
  // serves only as the expected size.
  bool complete = ReadAll(block, limit, static_cast<size_t>(info.st_size),
                          [file](unsigned char* to, size_t room) -> int64_t {
                            size_t n = std::fread(to, 1, room, file);
                            // fread answers 0 both at the end and on an error; ferror tells them
                            // apart. An error after some bytes still returns those bytes first.
                            return (n == 0 && std::ferror(file)) ? -1 : static_cast<int64_t>(n);
                          });
  // Saved before fclose, which may change errno.
  int readErrno = errno;
  bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  if (!complete)
    return Fail(ZEM_E_ENTRY_UNREADABLE,
                path.Utf8() + ": " +
                    (readFailed ? std::string(std::strerror(readErrno))
                                : LimitText("the file", block.Size(), limit, LimitName(limit)) + " or memory ran out"));
  length = block.Size();
  bytes = block.Release();
  return bytes ? S_OK : E_OUTOFMEMORY;
}

HRESULT ZEMKovexImportManager::ReadEntry(const ZEMUnicodeString& name, uint64_t limit, unsigned char*& bytes,
                                         size_t& length) const {
  // Cleared before any check, so every failure leaves a null block and length 0.
  bytes = nullptr;
  length = 0;
  // While an archive is open its entries are all there is: a name taken from
  // a stranger's archive never reaches the local disk.
  // A plain document reads its companions from its own folder and nowhere else.
  if (!_Archive && _DocumentFolder.IsEmpty()) return ReadFile(name, limit, bytes, length);
  if (!_Archive) {
    if (!StaysInside(name.Utf8()))
      return Fail(ZEM_E_NAME_OUTSIDE_FOLDER, "'" + name.Utf8() + "' leaves the folder " + _DocumentFolder.Utf8());
    // In this branch the folder is not empty, so back() is valid. A slash is added only when
    // missing: "/docs" and "/docs/" both give "/docs/a.xml" for "a.xml".
    std::string folder = _DocumentFolder.Utf8();
    return ReadFile(ZEMUnicodeString(folder.back() == '/' ? folder + name.Utf8() : folder + "/" + name.Utf8()),
                    limit, bytes, length);
  }
  if (name.IsEmpty()) return Fail(ZEM_E_ENTRY_UNREADABLE, "empty entry name");
  int64_t index = zip_name_locate(_Archive, name.ConvertToChar(), 0);
  if (index < 0) return Fail(ZEM_E_ENTRY_UNREADABLE, "no entry named '" + name.Utf8() + "' in " + _ArchivePath.Utf8());
  return ReadArchiveEntry(index, limit, bytes, length);
}

// Parses an entry within limit and gives the caller a tree in every case. Errors from reading keep
// their status, running out of memory while parsing stays E_OUTOFMEMORY, and other parse failures
// become ZEM_E_ENTRY_NOT_XML with a text naming the entry.
HRESULT ZEMKovexImportManager::ReadXmlEntry(const ZEMUnicodeString& name, uint64_t limit, ZEMLightXmlElementItf*& root) {
  root = nullptr;
  unsigned char* bytes = nullptr;
  size_t length = 0;
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  _FailureDetail = ZEMUnicodeString();
  HRESULT status = ReadEntry(name, limit, bytes, length);
  if (SUCCEEDED(status)) {
    // The tree is read in place and keeps the bytes for its texts.
    ZEMLightXmlParseOptions options;
    options.depthLimit = static_cast<size_t>(_ElementDepthLimit);
    ZEMLightXmlError error;
    status = ZEMLightXmlParseOwned(bytes, length, root, options, error);
    if (status == E_OUTOFMEMORY) {
      Fail(status, name.Utf8() + ": out of memory");
    } else if (FAILED(status)) {
      // The text was changed as it was read: the error is placed on the bytes read again.
      if (error.offsetKnown && SUCCEEDED(ReadEntry(name, limit, bytes, length))) {
        // If the second read fails, this is skipped and the Fail below overwrites the cause that
        // read recorded, so the XML error is what gets reported.
        ZEMLightXmlPlaceError(bytes, length, error.offset, error);
        std::free(bytes);
      }
      status = Fail(ZEM_E_ENTRY_NOT_XML, XmlErrorText(name, error));
    }
  }
  // Callers read and delete root without testing the status first, so a failure that left none
  // gets an empty element.
  if (FAILED(status) && !root) root = ZEMLightXmlElementFactory().CreateElement();
  return status;
}

HRESULT ZEMKovexImportManager::GetXmlEntry(const ZEMUnicodeString& name, ZEMLightXmlElementItf*& root) {
  // Held here as well, so the limit cannot change between being read and being used; the lock is
  // recursive and ReadXmlEntry takes it again.
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  return ReadXmlEntry(name, _EntrySizeLimit, root);
}

HRESULT ZEMKovexImportManager::GetRootXmlEntry(const ZEMUnicodeString& name, ZEMLightXmlElementItf*& root) {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  // The smaller limit wins: with 2 GiB for entries and 1 GiB for the root document, 1 GiB applies
  // and LimitName reports it as the root document's.
  return ReadXmlEntry(name, std::min(_EntrySizeLimit, _RootDocumentSizeLimit), root);
}

HRESULT ZEMKovexImportManager::GetEntryBuffer(const ZEMUnicodeString& name, unsigned char*& bytes,
                                              unsigned int& length) {
  size_t size = 0;
  length = 0;
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  _FailureDetail = ZEMUnicodeString();
  HRESULT status = ReadEntry(name, _EntrySizeLimit, bytes, size);
  // Cannot truncate, because the entry size limit never exceeds 32 bits.
  if (SUCCEEDED(status)) length = static_cast<unsigned int>(size);
  return status;
}

HRESULT ZEMKovexImportManager::GetTextureImage(const ZEMUnicodeString& name, ZEMBaseUnknown*& image) {
  image = nullptr;
  unsigned char* bytes = nullptr;
  size_t length = 0;
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  _FailureDetail = ZEMUnicodeString();
  HRESULT status = ReadEntry(name, _EntrySizeLimit, bytes, length);
  if (FAILED(status)) return status;
  // The block is freed right after construction, so the image must not depend on it later.
  image = new ZEMPixelImage(name, bytes, length);
  std::free(bytes);
  return S_OK;
}

unsigned int ZEMKovexImportManager::GetEntryCount() {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  if (!_Archive) return 0;
  zip_int64_t count = zip_get_num_entries(_Archive, 0);
  // A negative count from libzip reads as 0, and a huge one is clamped before the cast.
  return count > 0 ? static_cast<unsigned int>(std::min<zip_int64_t>(count, 0xFFFFFFFF)) : 0;
}

HRESULT ZEMKovexImportManager::GetEntryName(unsigned int index, ZEMUnicodeString& name) {
  std::lock_guard<std::recursive_mutex> hold(_Lock);
  // Also covers a closed archive, whose count is 0, so _Archive is not null below. GetEntryCount
  // takes the lock again, which needs the recursive mutex.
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
  // libzip fills only the fields it flags in valid; without the time flag, mtime would be the
  // initial value and not the entry's time.
  if (zip_stat_index(_Archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_MTIME)) return E_FAIL;
  time = static_cast<int64_t>(stat.mtime);
  return S_OK;
}
