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

#include "ZEMKovexImportUtilities.h"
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
    // The occurrence dictionary is process-wide: emptied so that every
    // iteration numbers the document again.
    ZEMKovexImportUtilities::ClearOccurences();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The parser of the last size asked for, opened once and kept for the
// lookups below, with the identifiers of the root's instances.
struct OpenedArchive {
  int instances = 0;
  ZEMKovexParser* parser = nullptr;
  std::vector<int> instanceIds;
  std::vector<ZEMLightXmlElementItf*> instanceElements;
  void Close() {
    if (parser) parser->Release();
    parser = nullptr;
    instanceIds.clear();
    instanceElements.clear();
    ZEMKovexImportUtilities::ClearOccurences();
  }
};
OpenedArchive& Opened() {
  static OpenedArchive opened;
  return opened;
}

const OpenedArchive* OpenFor(int instances) {
  OpenedArchive& opened = Opened();
  if (opened.parser && opened.instances == instances) return &opened;
  opened.Close();
  opened.instances = instances;
  opened.parser = new ZEMKovexParser;
  if (FAILED(opened.parser->InitParsing(ZEMUnicodeString(ArchiveFor(instances).c_str())))) return nullptr;
  ZEMRawCollPV elements;
  if (FAILED(opened.parser->GetInstancesFromReference3D(1, &elements))) return nullptr;
  for (int i = 1; i <= elements.Size(); ++i) {
    auto* element = static_cast<ZEMLightXmlElementItf*>(elements[i]);
    int id = -1;
    static_cast<void>(opened.parser->GetEntityLocalID(element, id));
    opened.instanceIds.push_back(id);
    opened.instanceElements.push_back(element);
  }
  return static_cast<int>(opened.instanceIds.size()) == instances ? &opened : nullptr;
}

// What a host asks once per instance: the reference it instantiates. Items are lookups.
void BM_ReferenceFromInstance(benchmark::State& state) {
  const OpenedArchive* opened = OpenFor(static_cast<int>(state.range(0)));
  if (!opened) {
    state.SkipWithError("opening failed");
    return;
  }
  for (auto _ : state) {
    for (int id : opened->instanceIds) {
      ZEMLightXmlElementItf* reference = nullptr;
      if (opened->parser->GetReference3DFromInstance3D(id, &reference) != S_OK || !reference) {
        state.SkipWithError("lookup failed");
        return;
      }
      benchmark::DoNotOptimize(reference);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// And its placement: the twelve numbers of its matrix, read and released.
void BM_InstanceMatrix(benchmark::State& state) {
  const OpenedArchive* opened = OpenFor(static_cast<int>(state.range(0)));
  if (!opened) {
    state.SkipWithError("opening failed");
    return;
  }
  for (auto _ : state) {
    for (ZEMLightXmlElementItf* instance : opened->instanceElements) {
      double* matrix = nullptr;
      HRESULT status = opened->parser->GetInstanceMatrix(instance, &matrix);
      benchmark::DoNotOptimize(matrix);
      delete[] matrix;
      if (status != S_OK) {
        state.SkipWithError("matrix failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_FloorLibzipPugixml)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitParsingPath)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ReferenceFromInstance)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstanceMatrix)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// The parser kept for the lookups is released before the library's statics end.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  Opened().Close();
  benchmark::Shutdown();
  return 0;
}
