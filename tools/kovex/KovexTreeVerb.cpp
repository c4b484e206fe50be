// kovex tree FILE [--matrix] [--style] [--json] [--depth N] [--max-occurrences N]:
// the expanded product tree from the root reference, one line per occurrence,
// indented by depth, in the walk of KovexOccurrenceWalk.h: a reference met
// again on its own path closes a cycle, marked there and not expanded again.
#include <charconv>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "KovexGraphicStyle.h"
#include "KovexOccurrenceNumber.h"
#include "KovexOccurrenceWalk.h"
#include "KovexOpenDocument.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"
#include "ZEMKovexParser.h"

namespace {

// Walks the product tree of one document and writes each occurrence to standard output as the walk
// reaches it, so no list of occurrences is built here. RunTree opens the document, prints the root
// through Begin, then gives KovexWalkOccurrences a callback that copies each walked occurrence
// into an Occurrence, numbers it and passes it to Print; End closes the output. TreePrinter counts
// what it has printed and the JSON punctuation depends on that count, so Begin, Print and End must
// run in that order. The options decide which extra reads are made as well as what is shown.
struct TreeOptions {
  std::string file;
  bool matrix = false;
  bool style = false;
  bool json = false;
  long long maxOccurrences = 1000000;
  int depth = 0;  // deepest level printed; 0 for all
};

// An aggregate: its first initializer fills the KovexEntity base and its second fills style, which
// is what lets Unstyled write Entity{entity, {}}. Declaring a constructor here would break that.
struct Entity : KovexEntity {
  KovexGraphicStyle style;  // present when the entity has graphic properties
};

// One occurrence: an instance and what it instantiates.
struct Occurrence {
  int depth = 0;
  Entity instance;
  Entity reference;
  using Target = KovexOccurrence::Target;
  Target target = Target::Unresolved;
  std::string externalFile;
  int externalId = -1;
  bool cycle = false;
  bool hasMatrix = false;
  double matrix[12] = {};
  int number = 0;  // the library's occurrence number, 0 when it has none
};

// The identifier and name of an entity, its style still to read.
Entity Unstyled(const KovexEntity& entity) { return Entity{entity, {}}; }

// The colour, line and behaviour attributes of the entity's graphic properties, if any.
void ReadStyle(ZEMKovexParser& parser, ZEMLightXmlElementItf* element, Entity& entity) {
  ZEMLightXmlElementItf* graphicProperties = nullptr;
  // Only S_OK counts as having graphic properties. On any other status, other success codes
  // included, the entity keeps the style it had from Unstyled.
  if (parser.GetGraphicPropertiesNode(element, &graphicProperties) == S_OK)
    entity.style = KovexReadGraphicStyle(parser, graphicProperties);
}

// "  style INSTANCE; reference REFERENCE" for the entities that have graphic
// properties (the root: "  style ROOT"), "  style none" when neither has.
std::string StyleText(const Entity* instance, const Entity& reference) {
  std::string text;
  // When only the reference has a style the result is "  style reference R", so the prefix still
  // tells whose attributes they are.
  if (instance && instance->style.present) text = KovexGraphicStyleText(instance->style);
  if (reference.style.present)
    text += (text.empty() ? "" : "; ") + std::string(instance ? "reference " : "") +
            KovexGraphicStyleText(reference.style);
  return "  style " + (text.empty() ? std::string("none") : text);
}

// The shortest text that reads back as the same number, whatever the locale.
std::string NumberText(double value) {
  // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308, so
  // 32 leave room. to_chars writes no terminating zero, hence the string is built up to
  // result.ptr.
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// One line of JSON; names that are not UTF-8 are written with replacement characters.
std::string JsonText(const nlohmann::ordered_json& value) {
  // An indent of -1 keeps the value on one line. With the default error handler, dump would throw
  // on a name that is not valid UTF-8.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

class TreePrinter {
 public:
  explicit TreePrinter(const TreeOptions& options) : _Options(options) {}

  void Begin(const Entity& root) {
    if (_Options.json) {
      nlohmann::ordered_json head = {{"id", root.id}, {"name", root.name}};
      if (_Options.style) head["style"] = KovexGraphicStyleJson(root.style);
      // The outer object is written by hand and its array left open, so that occurrences can be
      // streamed into it; End writes the closing brackets. The file name goes through JsonText to
      // be quoted and escaped.
      std::printf("{\n  \"file\": %s,\n  \"root\": %s,\n  \"occurrences\": [", JsonText(nlohmann::ordered_json(_Options.file)).c_str(),
                  JsonText(head).c_str());
    } else {
      // A root without graphic properties gets no style text at all, unlike an occurrence, which
      // says "style none".
      std::printf("%s [%d]%s\n", root.name.c_str(), root.id,
                  _Options.style && root.style.present ? StyleText(nullptr, root).c_str() : "");
    }
  }

  void Print(const Occurrence& occurrence) {
    if (_Options.json)
      PrintJson(occurrence);
    else
      PrintText(occurrence);
    // Counted after printing, so PrintJson sees 0 for the first occurrence and leaves out the
    // comma.
    ++_Printed;
  }

  // Text output needs no closing. In JSON an empty tree ends as "[]", while a filled one closes
  // its array on a line of its own.
  void End(bool truncated) {
    if (_Options.json)
      std::printf("%s],\n  \"truncated\": %s\n}\n", _Printed ? "\n  " : "", truncated ? "true" : "false");
  }

 private:
  void PrintText(const Occurrence& o) {
    // Two spaces a level: an occurrence at depth 2 starts after four.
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
    if (_Options.style) line += StyleText(&o.instance, o.reference);
    if (_Options.matrix) {
      line += "  matrix";
      if (!o.hasMatrix) line += " none";
      // The loop condition includes hasMatrix, so a matrix that was not read prints "none" and
      // none of its twelve zeros.
      for (int i = 0; o.hasMatrix && i < 12; ++i) line += " " + NumberText(o.matrix[i]);
    }
    std::printf("%s\n", line.c_str());
  }

  void PrintJson(const Occurrence& o) {
    nlohmann::ordered_json item;
    item["depth"] = o.depth;
    item["instance"] = {{"id", o.instance.id}, {"name", o.instance.name}};
    if (_Options.style) item["instance"]["style"] = KovexGraphicStyleJson(o.instance.style);
    // The key tells the cases apart: "reference" with an object for a local target, "external" for
    // one in another file, "reference" with null when the instance names none, and "unresolved"
    // otherwise.
    switch (o.target) {
      case Occurrence::Target::Local:
        item["reference"] = {{"id", o.reference.id}, {"name", o.reference.name}};
        if (_Options.style) item["reference"]["style"] = KovexGraphicStyleJson(o.reference.style);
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
    // 0 stands for no number and becomes null, so a reader cannot take it for a real occurrence
    // number.
    item["occurrence"] = o.number ? nlohmann::ordered_json(o.number) : nlohmann::ordered_json();
    // The separator comes before the item rather than after it, because the printer cannot know
    // whether another occurrence will follow.
    std::printf("%s\n    %s", _Printed ? "," : "", JsonText(item).c_str());
  }

  // Held by reference, so the options must outlive the printer.
  const TreeOptions& _Options;
  long long _Printed = 0;
};

// The line of one occurrence of the shared walk, with what the options ask for.
Occurrence ReadOccurrence(ZEMKovexParser& parser, const KovexOccurrence& walked, const TreeOptions& options) {
  Occurrence occurrence;
  occurrence.depth = walked.depth;
  occurrence.instance = Unstyled(walked.instance);
  occurrence.reference = Unstyled(walked.reference);
  occurrence.target = walked.target;
  occurrence.externalFile = walked.externalFile;
  occurrence.externalId = walked.externalId;
  occurrence.cycle = walked.cycle;
  if (options.style) {
    ReadStyle(parser, walked.instanceElement, occurrence.instance);
    // The walk may give no reference element; the reference then stays unstyled.
    if (walked.referenceElement) ReadStyle(parser, walked.referenceElement, occurrence.reference);
  }
  if (options.matrix) occurrence.hasMatrix = KovexReadInstanceMatrix(parser, walked.instanceElement, occurrence.matrix);
  return occurrence;
}

int RunTree(const TreeOptions& options) {
  ZEMKovexParser parser;
  HRESULT status = S_OK;
  if (!KovexOpenDocument(parser, options.file, status)) return 1;
  ZEMLightXmlElementItf* root = KovexRootReference(parser, options.file);
  if (!root) return 1;

  TreePrinter printer(options);
  Entity rootEntity = Unstyled(KovexDescribeEntity(parser, root));
  // The style has to be read before Begin, which prints the root at once.
  if (options.style) ReadStyle(parser, root, rootEntity);
  printer.Begin(rootEntity);
  KovexOccurrenceNumbers numbers(parser);
  KovexWalkLimits limits;
  limits.maxOccurrences = options.maxOccurrences;
  // 0, the default, sets no depth limit.
  limits.maxDepth = options.depth;
  // Each occurrence is printed inside the callback, so a walk that stops early has already written
  // everything it reached. End still runs afterwards, which keeps truncated JSON well formed.
  bool complete = KovexWalkOccurrences(parser, rootEntity.id, limits, [&](const KovexOccurrence& walked) {
    Occurrence occurrence = ReadOccurrence(parser, walked, options);
    occurrence.number = numbers.Next(walked);
    printer.Print(occurrence);
  });
  printer.End(!complete);
  if (!complete) {
    // Standard output may be buffered; flushing it first puts the message after the tree when both
    // streams go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "kovex: %s: tree stopped after %lld occurrences (--max-occurrences)\n",
                 options.file.c_str(), options.maxOccurrences);
    return 1;
  }
  return 0;
}

}  // namespace

KovexVerbRun KovexAttachTreeVerb(CLI::App& subcommand) {
  // The command line library stores references to these fields and fills them when it parses,
  // after this function has returned. The runner's copy of the shared pointer keeps them alive
  // until then.
  auto options = std::make_shared<TreeOptions>();
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  subcommand.add_flag("--matrix", options->matrix, "Print the placement matrix of each occurrence");
  subcommand.add_flag("--style", options->style,
                      "Print each entity's colour, line and behaviour attributes");
  subcommand.add_flag("--json", options->json, "Print the tree as JSON, one object per occurrence");
  subcommand.add_option("--max-occurrences", options->maxOccurrences, "Stop after this many occurrences")
      ->check(KovexAtLeastOne());
  // The validator refuses an explicit 0, so the value that means all levels is reached only by
  // leaving the option out.
  subcommand.add_option("--depth", options->depth, "Print the occurrences down to this depth only (1: below the root)")
      ->check(KovexAtLeastOne());
  subcommand.footer("Example:\n  kovex tree sample.kovex --depth 2 --matrix\n"
                    "  Prints the product tree, one occurrence a line, indented by depth.");
  return [options] { return RunTree(*options); };
}
