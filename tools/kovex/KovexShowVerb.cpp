// kovex show FILE ID [--json]: everything the library knows about one
// entity: its kind, names, user-defined attributes, what it aggregates and
// instantiates, its representation and its graphic properties.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KovexGraphicStyle.h"
#include "KovexJsonOutput.h"
#include "KovexOccurrenceWalk.h"
#include "KovexOpenDocument.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"

namespace {

using Json = nlohmann::ordered_json;

// RunShow tries the id against the four entity kinds in table order and describes the first match.
// Describe builds one JSON report: common fields first, then those of the kind, then the graphic
// properties. PrintText works from that report and tests which keys are present to decide which
// lines to print; the graphic style alone is read from the parser again. Links between entities
// are shown in a common form, as a local entity, an external file and id, an unresolved status or
// null, which OneLine turns into text.
struct ShowOptions {
  std::string file;
  int id = 0;
  bool json = false;
};

// Pairs the word printed for a kind with the parser method that finds an entity of that kind by
// id.
struct Kind {
  const char* name;
  HRESULT (ZEMKovexParser::*lookup)(int, ZEMLightXmlElementItf**);
};

// The order decides which kind wins if an id is found under more than one. The names are also
// compared as text in Describe, so a renamed entry would lose its specific fields.
const Kind kKinds[] = {
    {"Reference3D", &ZEMKovexParser::GetReference3DFromLocalID},
    {"Instance3D", &ZEMKovexParser::GetInstance3DFromLocalID},
    {"ReferenceRep", &ZEMKovexParser::GetReferenceRepFromLocalID},
    {"InstanceRep", &ZEMKovexParser::GetInstanceRepFromLocalID},
};

Json EntityJson(const KovexEntity& entity) { return {{"id", entity.id}, {"name", entity.name}}; }

// A null element becomes JSON null, so callers can pass on a lookup that found nothing without
// testing it first.
Json EntityJson(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  return element ? EntityJson(KovexDescribeEntity(parser, element)) : Json();
}

// A text the element may have: null when the library finds none.
Json Text(ZEMKovexParser& parser, HRESULT (ZEMKovexParser::*read)(ZEMLightXmlElementItf*, ZEMUnicodeString&),
          ZEMLightXmlElementItf* element) {
  ZEMUnicodeString text;
  // Only S_OK counts as found. A text that is found but empty stays an empty string, apart from
  // null.
  return (parser.*read)(element, text) == S_OK ? Json(text.Utf8()) : Json();
}

Json NamesJson(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  return {{"name", Text(parser, &ZEMKovexParser::GetName, element)},
          {"description", Text(parser, &ZEMKovexParser::GetDescription, element)},
          {"version", Text(parser, &ZEMKovexParser::GetVersion, element)},
          {"externalId", Text(parser, &ZEMKovexParser::GetExternalId, element)}};
}

// The library lists declared types only for the attributes that have one,
// so a type goes with its attribute only when every attribute has one.
void AttributesJson(ZEMKovexParser& parser, ZEMLightXmlElementItf* element, Json& out) {
  ZEMListValZEMUnicodeString names, types, values;
  static_cast<void>(parser.GetUserDefinedAttributes(element, names, types, values));
  // With three names and two types there is no telling which attribute lacks one, so all three get
  // a null type and the two types appear only under declaredTypes.
  bool paired = types.Size() == names.Size();
  Json attributes = Json::array();
  // These library lists count from 1. Stopping at the shorter of names and values keeps both
  // indexes in range.
  for (int i = 1; i <= names.Size() && i <= values.Size(); ++i)
    attributes.push_back({{"name", names[i].Utf8()},
                          {"type", paired ? Json(types[i].Utf8()) : Json()},
                          {"value", values[i].Utf8()}});
  Json declared = Json::array();
  for (int i = 1; i <= types.Size(); ++i) declared.push_back(types[i].Utf8());
  out["attributes"] = attributes;
  out["declaredTypes"] = declared;
}

// What an Instance3D instantiates: a local reference, one in another file, or nothing.
Json InstanceOfJson(ZEMKovexParser& parser, int instanceId) {
  ZEMLightXmlElementItf* reference = nullptr;
  ZEMUnicodeString file;
  int externalId = -1;
  HRESULT status = parser.GetReference3DFromInstance3D(instanceId, &reference, file, externalId);
  // A failed lookup becomes part of the report, so one broken link does not stop the description
  // of the rest.
  if (FAILED(status)) return {{"unresolved", true}, {"status", KovexStatusJson(status)}};
  // The file name is tested before the element: when it is filled, the target is the entity
  // externalId in that file, and the local pointer is not consulted.
  if (!file.IsEmpty()) return {{"external", {{"file", file.Utf8()}, {"id", externalId}}}};
  return reference ? EntityJson(parser, reference) : Json();
}

// Gives the same shapes as InstanceOfJson, so OneLine prints both alike; this lookup starts from
// the element where the other starts from an id.
Json ReferenceRepOfJson(ZEMKovexParser& parser, ZEMLightXmlElementItf* instanceRep) {
  ZEMLightXmlElementItf* referenceRep = nullptr;
  ZEMUnicodeString file;
  int externalId = -1;
  HRESULT status = parser.GetReferenceRepFromInstanceRep(instanceRep, &referenceRep, file, externalId);
  if (FAILED(status)) return {{"unresolved", true}, {"status", KovexStatusJson(status)}};
  if (!file.IsEmpty()) return {{"external", {{"file", file.Utf8()}, {"id", externalId}}}};
  return EntityJson(parser, referenceRep);
}

void ReferenceJson(ZEMKovexParser& parser, ZEMLightXmlElementItf* reference, int id, Json& out) {
  ZEMRawCollPV instances;
  // The status is dropped: if the call adds nothing to the collection, the report shows an empty
  // list.
  static_cast<void>(parser.GetInstancesFromReference3D(id, &instances));
  Json list = Json::array();
  for (int i = 1; i <= instances.Size(); ++i) {
    // The collection holds untyped pointers, so each entry is cast back to an element, and null
    // entries are skipped.
    auto* instance = static_cast<ZEMLightXmlElementItf*>(instances[i]);
    if (!instance) continue;
    Json item = EntityJson(parser, instance);
    // The link is looked up by id, and the id is the one EntityJson has just stored in the item.
    item["instanceOf"] = InstanceOfJson(parser, item["id"].get<int>());
    list.push_back(item);
  }
  out["instances"] = list;

  ZEMRawCollPV repInstances;
  static_cast<void>(parser.GetRepInstancesFromReference3D(reference, &repInstances));
  Json reps = Json::array();
  for (int i = 1; i <= repInstances.Size(); ++i) {
    auto* instanceRep = static_cast<ZEMLightXmlElementItf*>(repInstances[i]);
    if (!instanceRep) continue;
    Json item = EntityJson(parser, instanceRep);
    item["instanceOf"] = ReferenceRepOfJson(parser, instanceRep);
    reps.push_back(item);
  }
  out["repInstances"] = reps;

  // Who instantiates it: one pass over the instances of the document.
  Json users = Json::array();
  for (ZEMLightXmlElementItf* instance : KovexStructureChildren(parser, "Instance3D")) {
    KovexEntity entity = KovexDescribeEntity(parser, instance);
    ZEMLightXmlElementItf* target = nullptr;
    ZEMUnicodeString file;
    int externalId = -1;
    // Only instances that resolve inside this document can match, so those naming another file are
    // ruled out. The match compares element pointers, not ids or names.
    if (SUCCEEDED(parser.GetReference3DFromInstance3D(entity.id, &target, file, externalId)) && file.IsEmpty() &&
        target == reference)
      users.push_back(EntityJson(entity));
  }
  out["instancedBy"] = users;
}

void InstanceJson(ZEMKovexParser& parser, ZEMLightXmlElementItf* instance, int id, Json& out) {
  out["instanceOf"] = InstanceOfJson(parser, id);
  double matrix[12];
  out["matrix"] =
      KovexReadInstanceMatrix(parser, instance, matrix) ? Json(std::vector<double>(matrix, matrix + 12)) : Json();
}

void ReferenceRepJson(ZEMKovexParser& parser, ZEMLightXmlElementItf* referenceRep, Json& out) {
  ZEMUnicodeString urn;
  static_cast<void>(parser.GetRepresentationUrn(referenceRep, urn));
  out["format"] = referenceRep->GetAttributeValue("format").Utf8();
  out["associatedFile"] = urn.IsEmpty() ? Json() : Json(urn.Utf8());
  char* buffer = nullptr;
  unsigned int length = 0;
  ZEMUnicodeString docType;
  HRESULT status = parser.GetGeometricRepresentationBuffer(referenceRep, &buffer, length, docType);
  // The representation is produced only for its length and document type, so the buffer is freed
  // at once, after a failure too.
  std::free(buffer);
  Json representation = {{"docType", docType.IsEmpty() ? Json() : Json(docType.Utf8())}};
  // The report holds either size or status, never both, and PrintText picks its wording by testing
  // for size.
  if (status == S_OK)
    representation["size"] = length;
  else
    representation["status"] = KovexStatusJson(status);
  out["representation"] = representation;

  Json users = Json::array();
  // Finds the users by resolving every InstanceRep of the structure and comparing the element it
  // leads to with this one.
  for (ZEMLightXmlElementItf* instanceRep : KovexStructureChildren(parser, "InstanceRep")) {
    ZEMLightXmlElementItf* target = nullptr;
    ZEMUnicodeString file;
    int externalId = -1;
    if (SUCCEEDED(parser.GetReferenceRepFromInstanceRep(instanceRep, &target, file, externalId)) &&
        target == referenceRep)
      users.push_back(EntityJson(parser, instanceRep));
  }
  out["instancedBy"] = users;
}

Json GraphicPropertiesJson(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  ZEMLightXmlElementItf* properties = nullptr;
  // The null pointer converts to JSON null, which marks an entity without graphic properties.
  if (parser.GetGraphicPropertiesNode(element, &properties) != S_OK || !properties) return nullptr;
  return KovexGraphicStyleJson(KovexReadGraphicStyle(parser, properties));
}

Json Describe(ZEMKovexParser& parser, const ShowOptions& options, const Kind& kind, ZEMLightXmlElementItf* element) {
  Json out;
  out["file"] = options.file;
  out["id"] = options.id;
  out["kind"] = kind.name;
  out["name"] = KovexDescribeEntity(parser, element).name;
  out["names"] = NamesJson(parser, element);
  AttributesJson(parser, element, out);
  // Copying into a std::string makes the comparisons below compare characters; on the plain
  // pointers they would compare addresses.
  std::string name = kind.name;
  if (name == "Reference3D") ReferenceJson(parser, element, options.id, out);
  if (name == "Instance3D") InstanceJson(parser, element, options.id, out);
  if (name == "ReferenceRep") ReferenceRepJson(parser, element, out);
  if (name == "InstanceRep") out["instanceOf"] = ReferenceRepOfJson(parser, element);
  out["graphicProperties"] = GraphicPropertiesJson(parser, element);
  return out;
}

// The tests go from the simplest shape to the most general. An entity named Shaft with id 3 gives
// "Shaft [3]", and an external link to id 7 in a.kovex gives "a.kovex#7".
std::string OneLine(const Json& value) {
  if (value.is_null()) return "none";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object() && value.contains("name") && value.contains("id"))
    return value["name"].get<std::string>() + " [" + value["id"].dump() + "]";
  if (value.is_object() && value.contains("external"))
    return value["external"]["file"].get<std::string>() + "#" + value["external"]["id"].dump();
  if (value.is_object() && value.contains("unresolved")) return "(unresolved)";
  // Any other shape is printed as compact JSON. The replace handler puts a substitute for invalid
  // UTF-8, where the default handler would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void PrintList(const char* label, const Json& list) {
  // Labels are padded to 15 columns, the width of the fixed labels in PrintText: "matrix:" is 7
  // characters followed by 8 spaces.
  std::printf("%-15s%zu\n", label, list.size());
  for (const Json& item : list) {
    std::string line = "  " + OneLine(item);
    // Instances show what they lead to, as in "Shaft-1 [4] -> Shaft [3]", and "none" when the link
    // is null. Entries of instancedBy have no such key and print alone.
    if (item.contains("instanceOf")) line += " -> " + OneLine(item["instanceOf"]);
    std::printf("%s\n", line.c_str());
  }
}

void PrintText(const Json& out, ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  std::printf("%s %s [%d]\n", out["kind"].get<std::string>().c_str(), out["name"].get<std::string>().c_str(),
              out["id"].get<int>());
  for (const auto& [key, value] : out["names"].items())
    if (!value.is_null()) std::printf("%-15s%s\n", (key + ":").c_str(), value.get<std::string>().c_str());
  for (const Json& attribute : out["attributes"])
    std::printf("attribute:     %s = %s%s\n", attribute["name"].get<std::string>().c_str(),
                attribute["value"].get<std::string>().c_str(),
                attribute["type"].is_null() ? "" : (" (" + attribute["type"].get<std::string>() + ")").c_str());
  // The key exists only for an Instance3D. Iterating over a JSON null visits nothing, so an unread
  // matrix leaves the string empty and prints as "none".
  if (out.contains("matrix")) {
    std::string matrix;
    for (const Json& number : out["matrix"]) matrix += (matrix.empty() ? "" : " ") + KovexNumberText(number.get<double>());
    std::printf("matrix:        %s\n", matrix.empty() ? "none" : matrix.c_str());
  }
  if (out.contains("instanceOf") && !out["instanceOf"].is_array())
    std::printf("instance of:   %s\n", OneLine(out["instanceOf"]).c_str());
  if (out.contains("format")) std::printf("format:        %s\n", OneLine(out["format"]).c_str());
  if (out.contains("associatedFile")) std::printf("file:          %s\n", OneLine(out["associatedFile"]).c_str());
  if (out.contains("representation")) {
    const Json& rep = out["representation"];
    std::string type = rep["docType"].is_null() ? "(no document type)" : rep["docType"].get<std::string>();
    if (rep.contains("size"))
      std::printf("rep:           %s %s bytes\n", type.c_str(), rep["size"].dump().c_str());
    else
      std::printf("rep:           %s %s (%s)\n", type.c_str(), rep["status"]["words"].get<std::string>().c_str(),
                  rep["status"]["code"].get<std::string>().c_str());
  }
  if (out.contains("instances")) PrintList("instances:", out["instances"]);
  if (out.contains("repInstances")) PrintList("reps:", out["repInstances"]);
  if (out.contains("instancedBy")) PrintList("instanced by:", out["instancedBy"]);
  // The style is fetched again because the text form is made from the style itself, not from the
  // JSON already in the report.
  ZEMLightXmlElementItf* properties = nullptr;
  bool styled = parser.GetGraphicPropertiesNode(element, &properties) == S_OK && properties;
  std::printf("graphics:      %s\n",
              styled ? KovexGraphicStyleText(KovexReadGraphicStyle(parser, properties)).c_str() : "none");
}

int RunShow(const ShowOptions& options) {
  ZEMKovexParser parser;
  HRESULT status = S_OK;
  if (!KovexOpenDocument(parser, options.file, status)) return 1;
  for (const Kind& kind : kKinds) {
    ZEMLightXmlElementItf* element = nullptr;
    // A failed lookup here only means that the id is not of this kind, so it is passed over
    // silently and the next kind is tried.
    if (FAILED((parser.*kind.lookup)(options.id, &element)) || !element) continue;
    // The report is built before the output form is chosen, so JSON and text come from the same
    // data.
    Json out = Describe(parser, options, kind, element);
    if (options.json)
      KovexPrintJson(out);
    else
      PrintText(out, parser, element);
    return 0;
  }
  // Reached once all four lookups have missed. The status is not E_FAIL, so its words are printed
  // ahead of the detail.
  KovexPrintError(options.file, "entity " + std::to_string(options.id), ZEM_S_NOT_FOUND,
                  "no Reference3D, Instance3D, ReferenceRep or InstanceRep has that id");
  return 1;
}

}  // namespace

KovexVerbRun KovexAttachShowVerb(CLI::App& subcommand) {
  auto options = std::make_shared<ShowOptions>();
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  subcommand.add_option("ID", options->id, "Identifier of a Reference3D, Instance3D, ReferenceRep or InstanceRep")
      ->required();
  subcommand.add_flag("--json", options->json, "Print the report as JSON");
  subcommand.footer("Example:\n  kovex show sample.kovex 3\n  Prints the Shaft reference: names, instances, reps, colours.");
  return [options] { return RunShow(*options); };
}
