// One configuration per process, for bench/run.sh, which times each whole
// process (exit included) and reads its peak memory:
//   generate N PATH         writes a synthetic archive of N instances
//   floor PATH              libzip reads the root entry, pugixml parses it
//   read-libzip PATH        the root entry inflated by libzip's stream alone
//   read-libdeflate PATH    the same entry read raw and inflated by libdeflate
//   tree PATH               the import manager reads the root entry into our
//                           element tree (the XML layer's part of the open)
//   open PATH               InitParsing(path) and Release
//   walk PATH               open, then the host walk of the root's instances;
//                           prints the times of both and the cost per call
#include <libdeflate.h>
#include <pugixml.hpp>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZEMKovexImportManagerFactory.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMSyntheticArchive.h"

namespace {

const char* const kRootEntry = "Synthetic.kovex";

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Fail(const char* what) {
  std::fprintf(stderr, "bench: %s\n", what);
  return 1;
}

std::vector<char> ReadWithLibzip(zip_t* archive) {
  zip_stat_t stat;
  zip_stat(archive, kRootEntry, 0, &stat);
  std::vector<char> bytes(stat.size);
  zip_file_t* file = zip_fopen(archive, kRootEntry, 0);
  if (!file || zip_fread(file, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size())) bytes.clear();
  if (file) zip_fclose(file);
  return bytes;
}

int Floor(const char* path, bool parse) {
  int error = 0;
  zip_t* archive = zip_open(path, ZIP_RDONLY, &error);
  if (!archive) return Fail("cannot open the archive");
  std::vector<char> bytes = ReadWithLibzip(archive);
  zip_discard(archive);
  if (bytes.empty()) return Fail("cannot read the root entry");
  if (!parse) return 0;
  pugi::xml_document document;
  if (!document.load_buffer(bytes.data(), bytes.size())) return Fail("pugixml refused the entry");
  return 0;
}

int ReadWithLibdeflate(const char* path) {
  int error = 0;
  zip_t* archive = zip_open(path, ZIP_RDONLY, &error);
  if (!archive) return Fail("cannot open the archive");
  zip_stat_t stat;
  zip_stat(archive, kRootEntry, 0, &stat);
  std::vector<unsigned char> compressed(stat.comp_size);
  zip_file_t* file = zip_fopen(archive, kRootEntry, ZIP_FL_COMPRESSED);
  if (!file || zip_fread(file, compressed.data(), compressed.size()) != static_cast<zip_int64_t>(compressed.size()))
    return Fail("cannot read the root entry");
  zip_fclose(file);
  zip_discard(archive);
  std::vector<unsigned char> bytes(stat.size);
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  size_t produced = 0;
  libdeflate_result result =
      libdeflate_deflate_decompress(inflater, compressed.data(), compressed.size(), bytes.data(), bytes.size(), &produced);
  libdeflate_free_decompressor(inflater);
  if (result != LIBDEFLATE_SUCCESS || libdeflate_crc32(0, bytes.data(), bytes.size()) != stat.crc)
    return Fail("cannot inflate the root entry");
  return 0;
}

int Tree(const char* path) {
  ZEMKovexImportManagerFactory::CreateKovexImportManager();
  ZEMIKovexImportManager* manager = nullptr;
  ZEMKovexImportManagerFactory::GetKovexImportManager(manager);
  if (!manager || manager->LoadArchive(ZEMUnicodeString(path)) != S_OK) return Fail("cannot open the archive");
  ZEMLightXmlElementItf* root = nullptr;
  HRESULT status = manager->GetRootXmlEntry(ZEMUnicodeString(kRootEntry), root);
  delete root;
  manager->Release();
  ZEMKovexImportManagerFactory::ReleaseKovexImportManager();
  return FAILED(status) ? Fail("the root entry is not readable") : 0;
}

int Open(const char* path) {
  auto* parser = new ZEMKovexParser;
  HRESULT status = parser->InitParsing(ZEMUnicodeString(path));
  parser->Release();
  return FAILED(status) ? Fail("InitParsing failed") : 0;
}

// What a host does once per placed instance: its identifier
// (GetEntityLocalID), the reference it places (GetReference3DFromInstance3D)
// and its matrix (GetInstanceMatrix), after listing the root's instances.
struct WalkTimes {
  double id = 0, reference = 0, matrix = 0;
};

bool Walk(ZEMKovexParser& parser, std::vector<ZEMLightXmlElementItf*>& instances, WalkTimes& times) {
  ZEMRawCollPV elements;
  if (FAILED(parser.GetInstancesFromReference3D(1, &elements))) return false;
  instances.clear();
  std::vector<int> ids;
  auto start = std::chrono::steady_clock::now();
  for (int i = 1; i <= elements.Size(); ++i) {
    auto* element = static_cast<ZEMLightXmlElementItf*>(elements[i]);
    int id = -1;
    if (FAILED(parser.GetEntityLocalID(element, id))) return false;
    instances.push_back(element);
    ids.push_back(id);
  }
  times.id = Seconds(start);
  start = std::chrono::steady_clock::now();
  for (int id : ids) {
    ZEMLightXmlElementItf* reference = nullptr;
    if (parser.GetReference3DFromInstance3D(id, &reference) != S_OK || !reference) return false;
  }
  times.reference = Seconds(start);
  start = std::chrono::steady_clock::now();
  for (ZEMLightXmlElementItf* instance : instances) {
    double* matrix = nullptr;
    HRESULT status = parser.GetInstanceMatrix(instance, &matrix);
    delete[] matrix;
    if (status != S_OK) return false;
  }
  times.matrix = Seconds(start);
  return true;
}

int OpenAndWalk(const char* path) {
  auto start = std::chrono::steady_clock::now();
  auto* parser = new ZEMKovexParser;
  if (FAILED(parser->InitParsing(ZEMUnicodeString(path)))) return Fail("InitParsing failed");
  const double open = Seconds(start);
  start = std::chrono::steady_clock::now();
  std::vector<ZEMLightXmlElementItf*> instances;
  WalkTimes first;
  if (!Walk(*parser, instances, first)) return Fail("walk failed");
  const double walk = Seconds(start);
  // Per-call costs from repeated walks, about a second's worth at small sizes.
  const size_t n = instances.size();
  int rounds = 1;
  while (rounds * n < 2000000) rounds *= 2;
  WalkTimes total;
  for (int r = 0; r < rounds; ++r) {
    WalkTimes round;
    Walk(*parser, instances, round);
    total.id += round.id;
    total.reference += round.reference;
    total.matrix += round.matrix;
  }
  const double calls = double(rounds) * double(n);
  std::printf("open_s %.6f walk_s %.6f reference_ns %.1f matrix_ns %.1f id_ns %.1f\n", open, walk,
              total.reference / calls * 1e9, total.matrix / calls * 1e9, total.id / calls * 1e9);
  parser->Release();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: generate N PATH | floor|read-libzip|read-libdeflate|tree|open|walk PATH");
  const std::string mode = argv[1];
  if (mode == "generate" && argc == 4) {
    int n = std::atoi(argv[2]);
    ZEMWriteSyntheticArchive(argv[3], ZEMSyntheticShape{n, n >= 1000 ? 1000 : n});
    return 0;
  }
  if (mode == "floor") return Floor(argv[2], true);
  if (mode == "read-libzip") return Floor(argv[2], false);
  if (mode == "read-libdeflate") return ReadWithLibdeflate(argv[2]);
  if (mode == "tree") return Tree(argv[2]);
  if (mode == "open") return Open(argv[2]);
  if (mode == "walk") return OpenAndWalk(argv[2]);
  return Fail("unknown mode");
}
