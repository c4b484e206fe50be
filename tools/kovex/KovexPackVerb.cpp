// kovex pack SOURCE... -o OUT [--time T] [--no-certificate]: zips readable
// sources into a Kovex archive. A folder gives all the regular files below
// it, under their paths relative to it (Manifest.xml first, then in name
// order); a file is stored under its base name. Every entry carries one
// modification time, written as the UTC calendar time whatever the packing
// machine's time zone, so that the same sources and time give the same
// bytes; an integrity certificate stamped with that time is added (one
// found among the sources is replaced).
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KovexAtomicFile.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"

namespace {
struct PackOptions {
  std::vector<std::string> sources;
  std::string output;
  int64_t time = -1;
  bool noCertificate = false;
};

struct Entry {
  std::string name;
  std::string path;
  std::string bytes;
};

constexpr const char* kCertificateEntry = "IntegrityCertificate.bin";
constexpr const char* kManifestEntry = "Manifest.xml";

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return !in.bad();
}

// The certificate of the 13-byte form: the entry time (signed 64-bit), a
// separator and an offset of 0 (signed 32-bit), little-endian. Readers turn
// this form from UTC into local reading, as they read the entries' stamps,
// so it matches them in every time zone.
std::string Certificate(int64_t time) {
  std::string bytes(13, '\0');
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((static_cast<uint64_t>(time) >> (8 * i)) & 0xFF);
  return bytes;
}

// The DOS time and date fields of the UTC calendar time of time.
bool DosStamp(int64_t time, zip_uint16_t& dosTime, zip_uint16_t& dosDate) {
  time_t seconds = static_cast<time_t>(time);
  std::tm utc{};
  if (!gmtime_r(&seconds, &utc) || utc.tm_year < 80 || utc.tm_year > 207) return false;
  dosTime = static_cast<zip_uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
  dosDate = static_cast<zip_uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
  return true;
}

bool AddEntry(zip_t* archive, const Entry& entry, int64_t time) {
  zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
  if (!source) return false;
  zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  auto at = static_cast<zip_uint64_t>(index);
  zip_uint16_t dosTime = 0, dosDate = 0;
  DosStamp(time, dosTime, dosDate);
  return zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 9) == 0 &&
         zip_file_set_dostime(archive, at, dosTime, dosDate, 0) == 0;
}

// The entries of the sources, in order; false (with the error printed) when one cannot be read.
bool CollectEntries(const PackOptions& options, std::vector<Entry>& entries) {
  namespace fs = std::filesystem;
  for (const std::string& source : options.sources) {
    std::error_code error;
    if (fs::is_directory(source, error)) {
      std::vector<Entry> found;
      for (auto it = fs::recursive_directory_iterator(source, error); !error && it != fs::recursive_directory_iterator();
           it.increment(error))
        if (it->is_regular_file(error))
          found.push_back({fs::relative(it->path(), source, error).generic_string(), it->path().string(), ""});
      if (error) {
        KovexPrintFailure(source, "pack", error.message());
        return false;
      }
      std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        bool aFirst = a.name == kManifestEntry, bFirst = b.name == kManifestEntry;
        return aFirst != bFirst ? aFirst : a.name < b.name;
      });
      entries.insert(entries.end(), found.begin(), found.end());
    } else {
      entries.push_back({fs::path(source).filename().string(), source, ""});
    }
  }
  if (!options.noCertificate)
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const Entry& entry) { return entry.name == kCertificateEntry; }),
                  entries.end());
  for (Entry& entry : entries) {
    if (!ReadFile(entry.path, entry.bytes)) {
      KovexPrintFailure(entry.path, "read", KovexSystemError(errno));
      return false;
    }
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

int Pack(const PackOptions& options) {
  int64_t time = options.time;
  // Now, in whole even seconds: ZIP times count in steps of two.
  if (time < 0) time = static_cast<int64_t>(std::time(nullptr)) & ~int64_t(1);
  zip_uint16_t dosTime = 0, dosDate = 0;
  if (!DosStamp(time, dosTime, dosDate)) {
    KovexPrintFailure(options.output, "pack", "--time " + std::to_string(time) +
                                                  " is outside what ZIP entries can carry (1980 to 2107, UTC)");
    return 1;
  }
  std::vector<Entry> entries;
  if (!CollectEntries(options, entries)) return 1;
  for (const Entry& entry : entries)
    if (SameFile(entry.path, options.output)) {
      KovexPrintFailure(options.output, "pack", "the output is one of the sources; choose another name");
      return 1;
    }
  if (entries.empty()) {
    KovexPrintFailure(options.output, "pack", "the sources hold no file");
    return 1;
  }
  if (!options.noCertificate) entries.push_back({kCertificateEntry, "", Certificate(time)});

  // Written beside the output and renamed over it once whole. A device or a
  // pipe (/dev/null, /dev/stdout) is not replaced: the archive is made in the
  // temporary folder and then written into it.
  struct stat existing;
  bool special = ::stat(options.output.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
  std::string part = ".part-" + std::to_string(::getpid());
  std::string temporary = special ? (std::filesystem::temp_directory_path() / ("kovex-pack" + part)).string()
                                  : options.output + part;
  std::remove(temporary.c_str());
  int error = 0;
  zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (!archive) {
    zip_error_t text;
    zip_error_init_with_code(&text, error);
    KovexPrintFailure(options.output, "write", zip_error_strerror(&text));
    zip_error_fini(&text);
    return 1;
  }
  for (const Entry& entry : entries) {
    if (!AddEntry(archive, entry, time)) {
      KovexPrintFailure(options.output, "write", "cannot add " + entry.name + ": " + zip_strerror(archive));
      zip_discard(archive);
      return 1;
    }
  }
  if (zip_close(archive) != 0) {
    KovexPrintFailure(options.output, "write", zip_strerror(archive));
    zip_discard(archive);
    std::remove(temporary.c_str());
    return 1;
  }
  if (special) {
    std::ifstream made(temporary, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(made)), std::istreambuf_iterator<char>());
    bool read = !made.bad();
    made.close();
    std::remove(temporary.c_str());
    std::string error = read ? "" : "the archive made in the temporary folder could not be read";
    if (!read || !KovexWriteFileWhole(options.output, bytes.data(), bytes.size(), error)) {
      KovexPrintFailure(options.output, "write", error);
      return 1;
    }
    return 0;
  }
  if (std::rename(temporary.c_str(), options.output.c_str()) != 0) {
    KovexPrintFailure(options.output, "write", KovexSystemError(errno));
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
}  // namespace

KovexVerbRun KovexAttachPackVerb(CLI::App& subcommand) {
  auto options = std::make_shared<PackOptions>();
  subcommand.add_option("SOURCE", options->sources,
                        "A folder (every file below it, by relative path) or a file (by its base name)")
      ->required();
  subcommand.add_option("-o,--output", options->output, "Archive to write (replaced once written whole)")->required();
  subcommand.add_option("--time", options->time,
                        "Modification time of every entry and of the certificate, seconds since 1970 "
                        "(UTC, 1980 to 2107); default: now");
  subcommand.add_flag("--no-certificate", options->noCertificate, "Add no integrity certificate");
  subcommand.footer("Example:\n  kovex pack examples/product -o gripper.kovex\n"
                    "  Packs the folder, Manifest.xml first, with a fresh integrity certificate.");
  return [options] { return Pack(*options); };
}
