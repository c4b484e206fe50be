// Test helpers: real ZIP archives written with libzip, and scratch folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZEMTestEntry {
  std::string name;
  std::string bytes;
  int64_t time = 0;      // modification time in seconds since 1970; 0 keeps libzip's
  bool stored = false;   // stored instead of deflated
  std::string password{};  // not empty: encrypted with AES-128 under this password
};

// The fixed entry time of the tests' archives, in seconds since 1970.
constexpr int64_t ZEMTestEntryTime = 1700000000;

// An entry stamped with ZEMTestEntryTime.
ZEMTestEntry ZEMTimedTestEntry(const std::string& name, const std::string& bytes);

// Whether the libzip at hand can write AES-128 encrypted entries.
bool ZEMTestArchiveCanEncrypt();

// A folder of its own under the temporary directory, removed with the object.
class ZEMTestFolder {
 public:
  ZEMTestFolder();
  ~ZEMTestFolder();
  ZEMTestFolder(const ZEMTestFolder&) = delete;
  ZEMTestFolder& operator=(const ZEMTestFolder&) = delete;
  const std::string& Path() const { return _Path; }
  std::string File(const std::string& name) const { return _Path + "/" + name; }

 private:
  std::string _Path;
};

// Writes a ZIP archive at path with the entries in order.
void ZEMWriteTestArchive(const std::string& path, const std::vector<ZEMTestEntry>& entries);

void ZEMWriteTestFile(const std::string& path, const std::string& bytes);
std::string ZEMReadTestFile(const std::string& path);
