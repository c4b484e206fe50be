// Fuzz target: the entries of an archive, packed here with libzip into a
// well-formed archive (stored, CRCs right), so that mutations reach what the
// library does with entries (manifest, root document, representation and
// image entries, other documents, the integrity certificate) instead of
// stopping at the archive's checks. The archive is opened by path and walked
// through every Get operation. One input is a list of entries:
//   #ENTRY <name>\n<bytes>\n#ENTRY <name>\n<bytes>...
// (the bytes of an entry end at the next "\n#ENTRY ").
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ZEMFileUtilities.h"
#include "ZEMFuzzWalk.h"

namespace {
constexpr std::string_view kMarker = "#ENTRY ";
constexpr size_t kMostEntries = 64;
constexpr time_t kEntryTime = 1700000000;

struct Entry {
  std::string name;
  std::string_view bytes;
};

std::vector<Entry> SplitEntries(std::string_view input) {
  std::vector<Entry> entries;
  const std::string separator = "\n" + std::string(kMarker);
  size_t start = input.rfind(kMarker, 0) == 0 ? 0 : input.find(separator);
  if (start == std::string_view::npos) return entries;
  if (start != 0) ++start;  // past the line end before the first marker
  while (start != std::string_view::npos && entries.size() < kMostEntries) {
    size_t nameStart = start + kMarker.size();
    size_t nameEnd = input.find('\n', nameStart);
    if (nameEnd == std::string_view::npos) break;
    size_t next = input.find(separator, nameEnd);
    size_t bytesEnd = next == std::string_view::npos ? input.size() : next;
    entries.push_back({std::string(input.substr(nameStart, nameEnd - nameStart)),
                       input.substr(nameEnd + 1, bytesEnd - nameEnd - 1)});
    start = next == std::string_view::npos ? next : next + 1;
  }
  return entries;
}

bool Pack(const std::vector<Entry>& entries, const ZEMUnicodeString& path) {
  int error = 0;
  zip_t* archive = zip_open(path.ConvertToChar(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  for (const Entry& entry : entries) {
    if (entry.name.empty()) continue;
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    if (!source) continue;
    zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      continue;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kEntryTime, 0);
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<Entry> entries = SplitEntries(std::string_view(reinterpret_cast<const char*>(data), size));
  if (entries.empty()) return 0;
  ZEMUnicodeString directory, path;
  ZEMGetTempDirectory(directory);
  if (FAILED(ZEMCreateTempFile(directory, "zem-fuzz-", ".kovex", path))) return 0;
  if (Pack(entries, path)) {
    ZEMFuzzOpenAndWalk(path);
  }
  ZEMDeleteFile(path);
  return 0;
}
