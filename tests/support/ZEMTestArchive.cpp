/*
 * Gives tests real files to work on: scratch folders that delete themselves, ZIP archives packed
 * by libzip, and plain files written or read whole. An archive is described entry by entry, then
 * written to disk in one go when it is closed. Failures to make a folder or an archive are thrown
 * as std::runtime_error, which ends the test that asked.
 */
#include "ZEMTestArchive.h"

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

ZEMTestFolder::ZEMTestFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zemtest-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the real name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  _Path = pattern;
}

ZEMTestFolder::~ZEMTestFolder() {
  // The overload with an error code does not report failures by throwing, which a destructor must
  // not do.
  std::error_code ignored;
  std::filesystem::remove_all(_Path, ignored);
}

void ZEMWriteTestArchive(const std::string& path, const std::vector<ZEMTestEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed for " + path);
  for (const ZEMTestEntry& entry : entries) {
    // The last 0 leaves the bytes with the entry. libzip reads them only in zip_close, so entries
    // must stay unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      // libzip takes over the source only when the add succeeds; here it is still ours to free.
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("zip_file_add failed for " + entry.name);
    }
    zip_uint64_t at = static_cast<zip_uint64_t>(index);
    // Each property is set only when the entry asks for it, and the first failure stops the chain.
    bool written = (!entry.stored || zip_set_file_compression(archive, at, ZIP_CM_STORE, 0) == 0) &&
                   (!entry.time || zip_file_set_mtime(archive, at, static_cast<time_t>(entry.time), 0) == 0) &&
                   (entry.password.empty() ||
                    zip_file_set_encryption(archive, at, ZIP_EM_AES_128, entry.password.c_str()) == 0);
    if (!written) {
      zip_discard(archive);
      throw std::runtime_error("cannot set the properties of " + entry.name);
    }
  }
  if (zip_close(archive) != 0) {
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    zip_discard(archive);
    throw std::runtime_error("zip_close failed for " + path);
  }
}

ZEMTestEntry ZEMTimedTestEntry(const std::string& name, const std::string& bytes) {
  ZEMTestEntry entry;
  entry.name = name;
  entry.bytes = bytes;
  entry.time = ZEMTestEntryTime;
  return entry;
}

// The 1 asks about encrypting; 0 would ask about decrypting.
bool ZEMTestArchiveCanEncrypt() { return zip_encryption_method_supported(ZIP_EM_AES_128, 1) != 0; }

void ZEMWriteTestFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ZEMReadTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
