// kovex tree FILE [--matrix] [--json] [--max-occurrences N]: the expanded
// product tree from the root reference, one line per occurrence, indented
// by depth. A reference met again on its own path closes a cycle: it is
// marked there and not expanded again.
#include <charconv>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "KovexStatusText.h"
#include "KovexVerb.h"
#include "ZEMKovexParser.h"

namespace {

struct TreeOptions {
  std::string file;
  bool matrix = false;
  bool json = false;
  long long maxOccurrences = 1000000;
};

struct Entity {
  int id = -1;
  std::string name;
};

// One occurrence: an instance and what it instantiates.
struct Occurrence {
  int depth = 0;
  Entity instance;
  Entity reference;
  enum class Target { Local, External, NoReference, Unresolved } target = Target::Unresolved;
  std::string externalFile;
  int externalId = -1;
  bool cycle = false;
  bool hasMatrix = false;
  double matrix[12] = {};
};

Entity Describe(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  Entity entity;
  ZEMUnicodeString name;
  parser.GetEntityLocalID(element, entity.id);
  parser.GetEntityName(element, name);
  entity.name = name.Utf8();
  return entity;
}

// The shortest text that reads back as the same number, whatever the locale.
std::string NumberText(double value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

class TreePrinter {
 public:
  explicit TreePrinter(const TreeOptions& options) : _Options(options) {}

  void Begin(const Entity& root) {
    if (_Options.json) {
      nlohmann::ordered_json head = {{"id", root.id}, {"name", root.name}};
      std::printf("{\n  \"file\": %s,\n  \"root\": %s,\n  \"occurrences\": [", nlohmann::json(_Options.file).dump().c_str(),
                  head.dump().c_str());
    } else {
      std::printf("%s [%d]\n", root.name.c_str(), root.id);
    }
  }

  void Print(const Occurrence& occurrence) {
    if (_Options.json)
      PrintJson(occurrence);
    else
      PrintText(occurrence);
    ++_Printed;
  }

  void End(bool truncated) {
    if (_Options.json)
      std::printf("%s],\n  \"truncated\": %s\n}\n", _Printed ? "\n  " : "", truncated ? "true" : "false");
  }

 private:
  void PrintText(const Occurrence& o) {
    std::string line(static_cast<size_t>(2 * o.depth), ' ');
    line += o.instance.name + " [" + std::to_string(o.instance.id) + "] -> ";
    switch (o.target) {
      case Occurrence::Target::Local:
        line += o.reference.name + " [" + std::to_string(o.reference.id) + "]";
        break;
      case Occurrence::Target::External:
        line += o.externalFile + "#" + std::to_string(o.externalId);
        break;
      case Occurrence::Target::NoReference:
        line += "(no reference)";
        break;
      case Occurrence::Target::Unresolved:
        line += "(unresolved)";
        break;
    }
    if (o.cycle) line += " (cycle)";
    if (_Options.matrix) {
      line += "  matrix";
      if (!o.hasMatrix) line += " none";
      for (int i = 0; o.hasMatrix && i < 12; ++i) line += " " + NumberText(o.matrix[i]);
    }
    std::printf("%s\n", line.c_str());
  }

  void PrintJson(const Occurrence& o) {
    nlohmann::ordered_json item;
    item["depth"] = o.depth;
    item["instance"] = {{"id", o.instance.id}, {"name", o.instance.name}};
    switch (o.target) {
      case Occurrence::Target::Local:
        item["reference"] = {{"id", o.reference.id}, {"name", o.reference.name}};
        break;
      case Occurrence::Target::External:
        item["external"] = {{"file", o.externalFile}, {"id", o.externalId}};
        break;
      case Occurrence::Target::NoReference:
        item["reference"] = nullptr;
        break;
      case Occurrence::Target::Unresolved:
        item["unresolved"] = true;
        break;
    }
    if (o.cycle) item["cycle"] = true;
    if (_Options.matrix) {
      if (o.hasMatrix)
        item["matrix"] = std::vector<double>(o.matrix, o.matrix + 12);
      else
        item["matrix"] = nullptr;
    }
    std::printf("%s\n    %s", _Printed ? "," : "", item.dump().c_str());
  }

  const TreeOptions& _Options;
  long long _Printed = 0;
};

// The instances a reference aggregates, with the path state of its expansion.
struct Frame {
  int referenceId;
  ZEMRawCollPV instances;
  int next = 1;
};

void ReadMatrix(ZEMKovexParser& parser, ZEMLightXmlElementItf* instance, Occurrence& occurrence) {
  double* matrix = nullptr;
  HRESULT status = parser.GetInstanceMatrix(instance, &matrix);
  occurrence.hasMatrix = SUCCEEDED(status) && matrix;
  for (int i = 0; occurrence.hasMatrix && i < 12; ++i) occurrence.matrix[i] = matrix[i];
  delete[] matrix;
}

// Fills the occurrence of an instance and answers the reference to expand below it, or null.
ZEMLightXmlElementItf* Resolve(ZEMKovexParser& parser, ZEMLightXmlElementItf* instance, Occurrence& occurrence) {
  occurrence.instance = Describe(parser, instance);
  ZEMLightXmlElementItf* reference = nullptr;
  ZEMUnicodeString file;
  int externalId = -1;
  HRESULT status = parser.GetReference3DFromInstance3D(occurrence.instance.id, &reference, file, externalId);
  if (FAILED(status)) return nullptr;
  if (!file.IsEmpty()) {
    occurrence.target = Occurrence::Target::External;
    occurrence.externalFile = file.Utf8();
    occurrence.externalId = externalId;
    return nullptr;
  }
  if (!reference) {
    occurrence.target = Occurrence::Target::NoReference;
    return nullptr;
  }
  occurrence.target = Occurrence::Target::Local;
  occurrence.reference = Describe(parser, reference);
  return reference;
}

// Depth first on an explicit stack, so that any depth of nesting is walked.
// Answers false when the occurrence budget ran out.
bool WalkTree(ZEMKovexParser& parser, int rootId, const TreeOptions& options, TreePrinter& printer) {
  std::vector<std::unique_ptr<Frame>> stack;
  std::unordered_set<int> onPath;
  auto push = [&](int referenceId) {
    auto frame = std::make_unique<Frame>();
    frame->referenceId = referenceId;
    parser.GetInstancesFromReference3D(referenceId, &frame->instances);
    onPath.insert(referenceId);
    stack.push_back(std::move(frame));
  };
  push(rootId);

  long long printed = 0;
  while (!stack.empty()) {
    Frame& top = *stack.back();
    if (top.next > top.instances.Size()) {
      onPath.erase(top.referenceId);
      stack.pop_back();
      continue;
    }
    auto* instance = static_cast<ZEMLightXmlElementItf*>(top.instances[top.next++]);
    if (printed >= options.maxOccurrences) return false;

    Occurrence occurrence;
    occurrence.depth = static_cast<int>(stack.size());
    ZEMLightXmlElementItf* reference = Resolve(parser, instance, occurrence);
    occurrence.cycle = reference && onPath.count(occurrence.reference.id) > 0;
    if (options.matrix) ReadMatrix(parser, instance, occurrence);
    printer.Print(occurrence);
    ++printed;
    if (reference && !occurrence.cycle) push(occurrence.reference.id);
  }
  return true;
}

int RunTree(const TreeOptions& options) {
  ZEMKovexParser parser;
  HRESULT status = parser.InitParsing(ZEMUnicodeString(options.file));
  if (!KovexOpenSucceeded(status)) {
    KovexPrintError(options.file, "open", status);
    return 1;
  }
  ZEMLightXmlElementItf* root = nullptr;
  parser.GetProductStructureRootReference(&root);
  if (!root) {
    KovexPrintError(options.file, "root reference", E_FAIL);
    return 1;
  }

  TreePrinter printer(options);
  Entity rootEntity = Describe(parser, root);
  printer.Begin(rootEntity);
  bool complete = WalkTree(parser, rootEntity.id, options, printer);
  printer.End(!complete);
  if (!complete) {
    std::fflush(stdout);
    std::fprintf(stderr, "kovex: %s: tree stopped after %lld occurrences (--max-occurrences)\n",
                 options.file.c_str(), options.maxOccurrences);
    return 1;
  }
  return 0;
}

}  // namespace

KovexVerbRun KovexAttachTreeVerb(CLI::App& subcommand) {
  auto options = std::make_shared<TreeOptions>();
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  subcommand.add_flag("--matrix", options->matrix, "Print the placement matrix of each occurrence");
  subcommand.add_flag("--json", options->json, "Print the tree as JSON, one object per occurrence");
  subcommand.add_option("--max-occurrences", options->maxOccurrences, "Stop after this many occurrences")
      ->check(CLI::PositiveNumber);
  return [options] { return RunTree(*options); };
}
