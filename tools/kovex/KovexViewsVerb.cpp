// kovex views FILE [--json]: the document's views (the default view is view
// 0), each with its camera and the view property of each occurrence it
// names: position, graphic properties and alternate representation.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "KovexGraphicStyle.h"
#include "KovexJsonOutput.h"
#include "KovexOpenDocument.h"
#include "KovexReports.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"

namespace {

// Reads the alternate views of a document into plain report structures first, then prints them as
// text or JSON, so both forms show the same data. ReadViews goes through the view numbers,
// ReadView gathers the name, camera and occurrence properties of one view, and OccurrenceNames
// turns occurrence numbers into readable paths. The document must be open before ReadViews runs,
// since the names come from a dictionary filled at opening. Arrays handed out by the parser are
// copied into vectors and freed on the spot, so the reports own everything they hold.
// KovexViewsReport gives the same JSON to callers that already have a parser.
struct ViewsOptions {
  std::string file;
  bool json = false;
};

// A camera as decoded from a viewpoint element.
struct Camera {
  HRESULT kind = ZEM_S_NOT_FOUND;  // ZEM_S_CUSTOM/PERSPECTIVE/PARALLEL_VIEWPOINT, ZEM_S_NOT_FOUND, or a failure
  // Stays S_OK when no decoder ran, so a failure in kind has to be looked at first.
  HRESULT decoded = S_OK; // status of the decoder for the kind
  std::vector<double> position, sight, right, up, viewMatrix, projectionMatrix;
  double targetDistance = 0, nearPlane = 0, farPlane = 0, last = 0;  // last: field of view or visualized height
};

struct PropertyReport {
  int occurrence = 0;
  std::string path;  // instance names from the top, "/" between them; empty when unknown
  std::vector<double> position;
  KovexGraphicStyle style;
  // Kept apart from the text because a representation can be present and empty.
  bool hasRepresentation = false;
  std::string representation;
};

struct ViewReport {
  int number = 0;
  std::string name, description;
  Camera camera;
  std::vector<PropertyReport> properties;
};

// Takes over a new[] array of floats (null: none) as doubles.
std::vector<double> TakeFloats(float*& values, int count) {
  // The reference parameter lets the caller's pointer be cleared after the delete, so it is not
  // left dangling. count must not exceed the length of the array, which is not known here.
  std::vector<double> out;
  for (int i = 0; values && i < count; ++i) out.push_back(KovexFloatValue(values[i]));
  delete[] values;
  values = nullptr;
  return out;
}

Camera ReadCamera(ZEMKovexParser& parser, ZEMLightXmlElementItf* view) {
  Camera camera;
  ZEMLightXmlElementItf* viewpoint = nullptr;
  camera.kind = parser.GetAlternateViewViewpoint(view, &viewpoint);
  float *position = nullptr, *sight = nullptr, *right = nullptr, *up = nullptr;
  float *viewMatrix = nullptr, *projection = nullptr;
  float target = 0, nearPlane = 0, farPlane = 0, last = 0;
  // The status of the lookup doubles as the kind of viewpoint and picks the decoder. With none of
  // the three kinds, no decoder runs and the pointers stay null.
  if (camera.kind == ZEM_S_PERSPECTIVE_VIEWPOINT)
    camera.decoded = parser.GetConicViewpointData(viewpoint, &position, &sight, &right, &up, target, nearPlane,
                                                  farPlane, last);
  else if (camera.kind == ZEM_S_PARALLEL_VIEWPOINT)
    camera.decoded = parser.GetCylindricViewpointData(viewpoint, &position, &sight, &right, &up, target, nearPlane,
                                                      farPlane, last);
  else if (camera.kind == ZEM_S_CUSTOM_VIEWPOINT)
    camera.decoded = parser.GetCustomViewpointData(viewpoint, &viewMatrix, &projection);
  // Done whatever the decoder answered, so arrays it allocated before failing are freed too. A
  // pointer still null gives an empty vector, which the printers take as absent.
  camera.position = TakeFloats(position, 3);
  camera.sight = TakeFloats(sight, 3);
  camera.right = TakeFloats(right, 3);
  camera.up = TakeFloats(up, 3);
  camera.viewMatrix = TakeFloats(viewMatrix, 12);
  camera.projectionMatrix = TakeFloats(projection, 12);
  camera.targetDistance = KovexFloatValue(target);
  camera.nearPlane = KovexFloatValue(nearPlane);
  camera.farPlane = KovexFloatValue(farPlane);
  camera.last = KovexFloatValue(last);
  return camera;
}

// Names of the occurrences numbered when the document was opened: each key
// is the instance URNs from the top, each ending in "#" and the instance id.
class OccurrenceNames {
 public:
  explicit OccurrenceNames(ZEMKovexParser& parser) : _Parser(parser) {
    // The dictionary maps key to number; this builds the reverse once, so that each lookup need
    // not search it. It is a copy of that moment: the object must be made after the document is
    // opened. If two keys carry the same number, emplace keeps the first one met.
    ZEMKovexImportUtilities::_OccurenceHashDico.ForEach([this](const std::string& key, void* value) {
      if (value) _Keys.emplace(*static_cast<int*>(value), key);
    });
  }

  std::string PathOf(int occurrence) {
    auto key = _Keys.find(occurrence);
    if (key == _Keys.end()) return "";
    std::string path;
    size_t at = 0;
    const std::string& text = key->second;
    // Splits the key at spaces. For "a#1 b#2", of length 7, the pieces start at 0 and 4; the last
    // one ends at the end of the text, which sets at to 8 and stops the loop.
    while (at <= text.size()) {
      size_t space = text.find(' ', at);
      if (space == std::string::npos) space = text.size();
      std::string urn = text.substr(at, space - at);
      if (!path.empty()) path += "/";
      path += InstanceName(urn);
      at = space + 1;
    }
    return path;
  }

 private:
  std::string InstanceName(const std::string& urn) {
    // The last "#" is taken, so one inside the URN itself does no harm: "x#y#12" gives the id 12.
    size_t hash = urn.rfind('#');
    int id = -1;
    ZEMLightXmlElementItf* instance = nullptr;
    if (hash != std::string::npos && ZEMUnicodeString(urn.substr(hash + 1)).ConvertToNum(&id, "%d") > 0 &&
        SUCCEEDED(_Parser.GetInstance3DFromLocalID(id, &instance)) && instance) {
      ZEMUnicodeString name;
      static_cast<void>(_Parser.GetEntityName(instance, name));
      if (!name.IsEmpty()) return name.Utf8();
    }
    // Without a usable id, an instance or a name, the URN itself stands in, so the path keeps one
    // part for each level.
    return urn;
  }

  ZEMKovexParser& _Parser;
  std::unordered_map<int, std::string> _Keys;
};

PropertyReport ReadProperty(ZEMKovexParser& parser, ZEMLightXmlElementItf* property, int occurrence,
                            OccurrenceNames& names) {
  PropertyReport report;
  report.occurrence = occurrence;
  report.path = names.PathOf(occurrence);
  double* position = nullptr;
  ZEMLightXmlElementItf* graphicProperties = nullptr;
  ZEMUnicodeString representation;
  ZEMUnicodeString none("\x01");  // tells an absent representation from an empty one
  // Set beforehand so that a call which leaves the argument alone can be told from one that sets
  // it to an empty string. A plain empty string as the start value would make the two look alike.
  representation = none;
  // The status is not used: whatever the call did not fill in keeps its start value and is
  // reported as absent.
  static_cast<void>(parser.GetAlternateViewPropertyData(property, &position, &graphicProperties, representation));
  for (int i = 0; position && i < 12; ++i) report.position.push_back(position[i]);
  // The array belongs to this function once the call returns; deleting null is harmless when there
  // was no position.
  delete[] position;
  report.style = KovexReadGraphicStyle(parser, graphicProperties);
  report.hasRepresentation = !(representation == none);
  if (report.hasRepresentation) report.representation = representation.Utf8();
  return report;
}

ViewReport ReadView(ZEMKovexParser& parser, int number, OccurrenceNames& names) {
  ViewReport report;
  report.number = number;
  ZEMLightXmlElementItf* view = nullptr;
  ZEMUnicodeString name, description;
  // A view that cannot be read still appears in the report, with its number only. Its camera keeps
  // the kind ZEM_S_NOT_FOUND and so prints as having no viewpoint.
  if (FAILED(parser.GetAlternateView(number, &view, name, description)) || !view) return report;
  report.name = name.Utf8();
  report.description = description.Utf8();
  report.camera = ReadCamera(parser, view);

  // Each occurrence once, in the order its first property comes.
  ZEMRawCollint occurrences;
  static_cast<void>(parser.GetOccurenceIdList(view, occurrences));
  std::unordered_set<int> seen;
  // This collection counts from 1, so the loop runs up to and including Size().
  for (int i = 1; i <= occurrences.Size(); ++i) {
    int occurrence = occurrences[i];
    ZEMLightXmlElementItf* property = nullptr;
    // The list can name an occurrence more than once. For 5, 7, 5 the second 5 is skipped, which
    // leaves 5 and 7 in that order.
    if (!seen.insert(occurrence).second) continue;
    if (parser.GetAlternateViewProperty(view, occurrence, &property) != S_OK) continue;
    report.properties.push_back(ReadProperty(parser, property, occurrence, names));
  }
  return report;
}

std::string Numbers(const std::vector<double>& values) {
  std::string text;
  for (double value : values) text += (text.empty() ? "" : " ") + KovexNumberText(value);
  return text;
}

const char* KindWord(HRESULT kind) {
  switch (kind) {
    case 17:
      return "custom";
    case 18:
      return "perspective";
    case 19:
      return "parallel";
    // Failure statuses end up here as well, because both printers ask for the word before they
    // report the failure.
    default:
      return "unknown";
  }
}

void PrintCameraText(const Camera& camera) {
  // Tested before anything else: having no viewpoint is an ordinary result and must not be shown
  // as a decoding failure.
  if (camera.kind == ZEM_S_NOT_FOUND) {
    std::printf("  viewpoint: none\n");
    return;
  }
  // The line is left open so that the reason for a failure can follow on it; each path below ends
  // it.
  std::printf("  viewpoint: %s", KindWord(camera.kind));
  if (FAILED(camera.kind) || FAILED(camera.decoded)) {
    // The lookup's failure comes first, since after it no decoder ran and decoded still says S_OK.
    HRESULT status = FAILED(camera.kind) ? camera.kind : camera.decoded;
    std::printf(" (not decoded: %s, %s)\n", KovexStatusWords(status).c_str(), KovexStatusHex(status).c_str());
    return;
  }
  std::printf("\n");
  if (camera.kind == ZEM_S_CUSTOM_VIEWPOINT) {
    if (!camera.viewMatrix.empty()) std::printf("    view matrix %s\n", Numbers(camera.viewMatrix).c_str());
    if (!camera.projectionMatrix.empty())
      std::printf("    projection matrix %s\n", Numbers(camera.projectionMatrix).c_str());
    return;
  }
  const std::pair<const char*, const std::vector<double>*> vectors[] = {
      {"position", &camera.position}, {"sight", &camera.sight}, {"right", &camera.right}, {"up", &camera.up}};
  for (const auto& [word, values] : vectors)
    if (!values->empty()) std::printf("    %s %s\n", word, Numbers(*values).c_str());
  // The last number has two meanings: a field of view for a perspective viewpoint and a visualized
  // height for a parallel one, so its label is chosen by kind.
  std::printf("    target distance %s, near plane %s, far plane %s, %s %s\n",
              KovexNumberText(camera.targetDistance).c_str(), KovexNumberText(camera.nearPlane).c_str(),
              KovexNumberText(camera.farPlane).c_str(), camera.kind == ZEM_S_PERSPECTIVE_VIEWPOINT ? "field of view" : "visualized height",
              KovexNumberText(camera.last).c_str());
}

void PrintText(const std::vector<ViewReport>& views) {
  if (views.empty()) {
    std::printf("no default view\n");
    return;
  }
  for (const ViewReport& view : views) {
    std::printf("view %d: %s\n", view.number, view.name.c_str());
    if (!view.description.empty()) std::printf("  description: %s\n", view.description.c_str());
    PrintCameraText(view.camera);
    for (const PropertyReport& p : view.properties) {
      // The parentheses are arguments of their own, so an occurrence with an unknown path prints
      // as its number alone, without "()".
      std::printf("  occurrence %d%s%s%s\n", p.occurrence, p.path.empty() ? "" : " (", p.path.c_str(),
                  p.path.empty() ? "" : ")");
      if (!p.position.empty()) std::printf("    position %s\n", Numbers(p.position).c_str());
      if (p.style.present) std::printf("    graphic properties: %s\n", KovexGraphicStyleText(p.style).c_str());
      if (p.hasRepresentation) std::printf("    alternate representation: %s\n", p.representation.c_str());
    }
  }
}

nlohmann::ordered_json NumbersJson(const std::vector<double>& values) {
  // An empty vector means the value was absent, so it becomes null rather than an empty array.
  return values.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(values);
}

nlohmann::ordered_json CameraJson(const Camera& camera) {
  if (camera.kind == ZEM_S_NOT_FOUND) return nullptr;
  nlohmann::ordered_json json = {{"kind", KindWord(camera.kind)}};
  // As decoded is S_OK whenever kind failed, this picks the one status that can explain a missing
  // camera.
  HRESULT status = FAILED(camera.kind) ? camera.kind : camera.decoded;
  if (FAILED(status)) {
    json["error"] = {{"code", KovexStatusHex(status)}, {"words", KovexStatusWords(status)}};
    return json;
  }
  if (camera.kind == ZEM_S_CUSTOM_VIEWPOINT) {
    json["viewMatrix"] = NumbersJson(camera.viewMatrix);
    json["projectionMatrix"] = NumbersJson(camera.projectionMatrix);
    return json;
  }
  json["position"] = NumbersJson(camera.position);
  json["sight"] = NumbersJson(camera.sight);
  json["right"] = NumbersJson(camera.right);
  json["up"] = NumbersJson(camera.up);
  json["targetDistance"] = camera.targetDistance;
  json["nearPlaneDistance"] = camera.nearPlane;
  json["farPlaneDistance"] = camera.farPlane;
  // The key itself changes with the kind, so a reader never has to guess whether the number is an
  // angle or a height.
  json[camera.kind == ZEM_S_PERSPECTIVE_VIEWPOINT ? "fieldOfView" : "visualizedHeight"] = camera.last;
  return json;
}

nlohmann::ordered_json ViewsJson(const std::string& file, const std::vector<ViewReport>& views) {
  // nlohmann makes an object of a braced list when each element is a pair that starts with a
  // string. The array is created explicitly so that a document without views gives [] and not
  // null.
  nlohmann::ordered_json json = {{"file", file}, {"views", nlohmann::ordered_json::array()}};
  for (const ViewReport& view : views) {
    nlohmann::ordered_json item = {{"number", view.number}, {"name", view.name}, {"description", view.description}};
    item["viewpoint"] = CameraJson(view.camera);
    item["properties"] = nlohmann::ordered_json::array();
    for (const PropertyReport& p : view.properties) {
      nlohmann::ordered_json property = {{"occurrence", p.occurrence}};
      property["path"] = p.path.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(p.path);
      property["relativePosition"] = NumbersJson(p.position);
      property["graphicProperties"] = KovexGraphicStyleJson(p.style);
      // An empty string here means a representation that is present but empty; null means there is
      // none.
      property["alternateRepresentation"] =
          p.hasRepresentation ? nlohmann::ordered_json(p.representation) : nlohmann::ordered_json(nullptr);
      item["properties"].push_back(property);
    }
    json["views"].push_back(item);
  }
  return json;
}

std::vector<ViewReport> ReadViews(ZEMKovexParser& parser) {
  ZEMRawCollint numbers;
  static_cast<void>(parser.GetAlternateViewList(numbers));
  // Made once and shared by all views, as building it goes through the whole dictionary.
  OccurrenceNames names(parser);
  std::vector<ViewReport> views;
  std::unordered_set<int> seen;
  for (int i = 1; i <= numbers.Size(); ++i)
    if (seen.insert(numbers[i]).second) views.push_back(ReadView(parser, numbers[i], names));
  return views;
}

// Only a document that fails to open gives status 1. A camera that could not be decoded is
// reported in the output, and the verb still answers 0.
int RunViews(const ViewsOptions& options) {
  ZEMKovexParser parser;
  HRESULT status = S_OK;
  if (!KovexOpenDocument(parser, options.file, status)) return 1;
  std::vector<ViewReport> views = ReadViews(parser);
  if (options.json)
    KovexPrintJson(ViewsJson(options.file, views));
  else
    PrintText(views);
  return 0;
}

}  // namespace

// The parser must already hold the open document; file is only the text shown in the "file" field
// and is not opened here.
nlohmann::ordered_json KovexViewsReport(ZEMKovexParser& parser, const std::string& file) {
  return ViewsJson(file, ReadViews(parser));
}

KovexVerbRun KovexAttachViewsVerb(CLI::App& subcommand) {
  // The runner shares ownership of the options, since parsing fills them only after this function
  // has returned.
  auto options = std::make_shared<ViewsOptions>();
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  subcommand.add_flag("--json", options->json, "Print the views as JSON");
  subcommand.footer("Example:\n  kovex views sample.kovex\n"
                    "  Prints each view, its camera and the view property of each occurrence.");
  return [options] { return RunViews(*options); };
}
