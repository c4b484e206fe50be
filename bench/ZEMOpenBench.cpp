// Opening cost of synthetic archives of 10^3 to 10^6 instances, beside the
// floor: the same entry read with libzip and parsed with pugixml alone.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "ZEMKovexParser.h"
#include "ZEMSyntheticArchive.h"

namespace {

// One archive per size, written once and removed at exit.
const std::string& ArchiveFor(int instances) {
  struct Archives {
    std::map<int, std::string> paths;
    ~Archives() {
      for (auto& [n, path] : paths) std::remove(path.c_str());
    }
  };
  static Archives archives;
  auto it = archives.paths.find(instances);
  if (it != archives.paths.end()) return it->second;
  std::string path = "/tmp/zem-bench-" + std::to_string(getpid()) + "-" + std::to_string(instances) + ".kovex";
  ZEMWriteSyntheticArchive(path, ZEMSyntheticShape{instances, instances >= 1000 ? 1000 : instances});
  return archives.paths[instances] = path;
}

void BM_FloorLibzipPugixml(benchmark::State& state) {
  const std::string& path = ArchiveFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    zip_stat_t stat;
    zip_stat(archive, "Synthetic.kovex", 0, &stat);
    std::vector<char> bytes(stat.size);
    zip_file_t* file = zip_fopen(archive, "Synthetic.kovex", 0);
    zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    zip_discard(archive);
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_buffer(bytes.data(), bytes.size()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_InitParsingPath(benchmark::State& state) {
  const std::string& path = ArchiveFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ZEMKovexParser* parser = new ZEMKovexParser;
    HRESULT status = parser->InitParsing(ZEMUnicodeString(path.c_str()));
    if (FAILED(status)) state.SkipWithError("InitParsing failed");
    parser->Release();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_FloorLibzipPugixml)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitParsingPath)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
