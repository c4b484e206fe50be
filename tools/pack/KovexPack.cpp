// kovex-pack: zips readable sources into a Kovex archive. Entries keep the
// order given and all carry one fixed modification time, written as the UTC
// calendar time whatever the packing machine's time zone, so that the same
// sources always give the same bytes.
#include <zip.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
struct PackOptions {
  std::string output;
  std::vector<std::string> inputs;
  int64_t time = 0;
  bool certify = false;
};

constexpr const char* kCertificateEntry = "IntegrityCertificate.bin";

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return true;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

bool AddEntry(zip_t* archive, const std::string& name, const std::string& bytes, int64_t time) {
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (!source) return false;
  zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  auto entry = static_cast<zip_uint64_t>(index);
  zip_uint16_t dosTime = 0, dosDate = 0;
  return DosStamp(time, dosTime, dosDate) && zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 9) == 0 &&
         zip_file_set_dostime(archive, entry, dosTime, dosDate, 0) == 0;
}

int Pack(const PackOptions& options) {
  // The buffers must outlive zip_close, which reads them.
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& input : options.inputs) {
    std::string bytes;
    if (!ReadFile(input, bytes)) {
      std::fprintf(stderr, "kovex-pack: %s: cannot read\n", input.c_str());
      return 1;
    }
    entries.emplace_back(BaseName(input), std::move(bytes));
  }
  if (options.certify) entries.emplace_back(kCertificateEntry, Certificate(options.time));

  std::remove(options.output.c_str());
  int error = 0;
  zip_t* archive = zip_open(options.output.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (!archive) {
    std::fprintf(stderr, "kovex-pack: %s: cannot create (libzip error %d)\n", options.output.c_str(), error);
    return 1;
  }
  for (const auto& [name, bytes] : entries) {
    if (!AddEntry(archive, name, bytes, options.time)) {
      std::fprintf(stderr, "kovex-pack: %s: cannot add %s: %s\n", options.output.c_str(), name.c_str(),
                   zip_strerror(archive));
      zip_discard(archive);
      return 1;
    }
  }
  if (zip_close(archive) != 0) {
    std::fprintf(stderr, "kovex-pack: %s: cannot write: %s\n", options.output.c_str(), zip_strerror(archive));
    zip_discard(archive);
    return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Packs readable sources into a Kovex archive with fixed entry times."};
  app.name("kovex-pack");
  PackOptions options;
  app.add_option("OUTPUT", options.output, "Archive to write")->required();
  app.add_option("INPUTS", options.inputs, "Files to store, in order, under their base names")->required();
  app.add_option("--time", options.time, "Modification time of every entry, seconds since 1970 (UTC, 1980 to 2107)")->required();
  app.add_flag("--certify", options.certify, "Add an integrity certificate stamped with that time");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }
  return Pack(options);
}
