// Per-call cost of the per-entity lookups at 10^3 to 10^6 instances, in a
// shuffled order, so that a lookup cannot lean on the one before it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMSyntheticArchive.h"

namespace {

// One open archive with its instances in shuffled order: ids[i] and elements[i] describe the same
// instance. The elements belong to the parser's tree, so they must not be used once Close has
// released it.
struct ShuffledDocument {
  int instances = 0;
  std::string path;
  ZEMKovexParser* parser = nullptr;
  std::vector<int> ids;
  std::vector<ZEMLightXmlElementItf*> elements;

  ~ShuffledDocument() { Close(); }
  // Safe to repeat, since the null parser and empty path are skipped; DocumentFor calls it even
  // before the first opening.
  void Close() {
    if (parser) parser->Release();
    parser = nullptr;
    if (!path.empty()) std::remove(path.c_str());
    path.clear();
    ids.clear();
    elements.clear();
  }
};

// Keeps one document between calls, because the benchmark library may run a function several times
// per size while it settles the iteration count. Asking for another size closes the old archive
// and invalidates the pointers taken from it.
const ShuffledDocument* DocumentFor(int instances) {
  static ShuffledDocument document;
  if (document.parser && document.instances == instances) return &document;
  document.Close();
  document.instances = instances;
  document.path = "/tmp/zem-lookup-bench-" + std::to_string(getpid()) + "-" + std::to_string(instances) + ".kovex";
  // At most 1000 parts: 1000000 instances share 1000 references, 1000 instances each.
  ZEMWriteSyntheticArchive(document.path, ZEMSyntheticShape{instances, instances >= 1000 ? 1000 : instances});
  document.parser = new ZEMKovexParser;
  if (FAILED(document.parser->InitParsing(ZEMUnicodeString(document.path.c_str())))) return nullptr;
  // Reference 1 is the root assembly, which aggregates every instance the generator writes.
  ZEMRawCollPV elements;
  if (FAILED(document.parser->GetInstancesFromReference3D(1, &elements))) return nullptr;
  std::vector<size_t> order(static_cast<size_t>(elements.Size()));
  // The collection counts from 1, so positions run from 1 to Size().
  for (size_t i = 0; i < order.size(); ++i) order[i] = i + 1;
  // The fixed seed repeats the same order from run to run.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (size_t position : order) {
    auto* element = static_cast<ZEMLightXmlElementItf*>(elements[static_cast<int>(position)]);
    int id = -1;
    static_cast<void>(document.parser->GetEntityLocalID(element, id));
    document.ids.push_back(id);
    document.elements.push_back(element);
  }
  // A short list is refused, so the item count in RunLookups matches the lookups made.
  return static_cast<int>(document.ids.size()) == instances ? &document : nullptr;
}

// Opening and shuffling happen before the timed loop. One iteration looks up every instance once,
// and the first failing lookup ends the benchmark with an error.
template <typename Lookup>
void RunLookups(benchmark::State& state, Lookup lookup) {
  const ShuffledDocument* document = DocumentFor(static_cast<int>(state.range(0)));
  if (!document) {
    state.SkipWithError("opening failed");
    return;
  }
  for (auto _ : state) {
    for (size_t i = 0; i < document->ids.size(); ++i) {
      if (!lookup(*document->parser, document->ids[i], document->elements[i])) {
        state.SkipWithError("lookup failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ShuffledReferenceFromInstance(benchmark::State& state) {
  RunLookups(state, [](ZEMKovexParser& parser, int id, ZEMLightXmlElementItf*) {
    ZEMLightXmlElementItf* reference = nullptr;
    bool found = parser.GetReference3DFromInstance3D(id, &reference) == S_OK && reference;
    // Keeps the compiler from discarding a result nothing else reads.
    benchmark::DoNotOptimize(reference);
    return found;
  });
}

void BM_ShuffledInstanceFromLocalID(benchmark::State& state) {
  RunLookups(state, [](ZEMKovexParser& parser, int id, ZEMLightXmlElementItf*) {
    ZEMLightXmlElementItf* instance = nullptr;
    bool found = parser.GetInstance3DFromLocalID(id, &instance) == S_OK && instance;
    benchmark::DoNotOptimize(instance);
    return found;
  });
}

void BM_ShuffledInstanceName(benchmark::State& state) {
  RunLookups(state, [](ZEMKovexParser& parser, int, ZEMLightXmlElementItf* instance) {
    ZEMUnicodeString name;
    bool found = SUCCEEDED(parser.GetName(instance, name));
    benchmark::DoNotOptimize(name);
    return found;
  });
}

void BM_ShuffledGraphicProperties(benchmark::State& state) {
  RunLookups(state, [](ZEMKovexParser& parser, int, ZEMLightXmlElementItf* instance) {
    ZEMLightXmlElementItf* properties = nullptr;
    HRESULT status = parser.GetGraphicPropertiesNode(instance, &properties);
    benchmark::DoNotOptimize(properties);
    // Only the status counts here, not the pointer: the synthetic instances carry no graphic
    // properties.
    return SUCCEEDED(status);
  });
}

// Runs 1000, 10000, 100000 and 1000000 instances. The time shown is for a whole pass; the item
// rate gives the cost per lookup.
BENCHMARK(BM_ShuffledReferenceFromInstance)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShuffledInstanceFromLocalID)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShuffledInstanceName)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShuffledGraphicProperties)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace
