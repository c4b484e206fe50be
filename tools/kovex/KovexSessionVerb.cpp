// kovex session FILE [--json]: opens a document by path, applies its default
// session properties to a viewer of the tool's own through the
// session-properties component, and reports what the viewer was given:
// background colour and gradient, projection, lights.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "KovexGraphicStyle.h"
#include "KovexJsonOutput.h"
#include "KovexOpenDocument.h"
#include "KovexReports.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"
#include "ZEMKovexDefaultSessionProperties.h"
#include "ZEMKovexParser.h"
#include "ZEMVizViewer.h"

namespace {
// The document's session section is replayed onto a local viewer, and that viewer is then read
// back. SessionJson drives this for both the command and KovexSessionReport: it finds the section,
// lets ApplySession run the component, and turns the viewer's state into JSON through ViewerJson.
// The text output is printed from the same JSON. The component reaches the viewer through the
// process-wide selected viewer, which ApplySession swaps for the call and then restores. Callers
// must check the status before they use the viewer report or the words.
struct SessionOptions {
  std::string file;
  bool json = false;
};

// Applies the section to viewer through the component, as a host does.
HRESULT ApplySession(ZEMLightXmlElementItf* section, ZEMVizViewer& viewer) {
  ZEMBaseUnknown* object = nullptr;
  HRESULT status = ZEMCreateLateTypeInstance(ZEM_KOVEX_DEFAULT_SESSION_PROPERTIES_LATE_TYPE, &object);
  // Nothing has been obtained yet, so there is nothing to release on this return.
  if (FAILED(status)) return status;
  void* found = nullptr;
  status = object->QueryInterface(IID_ZEMIKovexUnstream, &found);
  if (SUCCEEDED(status)) {
    // The interface arrives as an untyped pointer. It is first read as the ZEMBaseUnknown it is
    // taken to point to and only then cast down, so that the compiler can adjust the address if
    // the two differ.
    auto* unstream = static_cast<ZEMIKovexUnstream*>(static_cast<ZEMBaseUnknown*>(found));
    ZEMVizViewer* selectedBefore = ZEMVizViewer::GetSelectedViewer();
    // Unstream takes no viewer argument, so the target is given by selecting it. Without this line
    // the section would not be directed at the local viewer.
    ZEMVizViewer::SetSelectedViewer(&viewer);
    ZEMBaseUnknown* result = nullptr;
    status = unstream->Unstream(section, nullptr, &result);
    // The earlier selection comes back whatever Unstream answered. The viewer is a local of the
    // caller, and leaving it selected would leave a dangling pointer once it is destroyed.
    ZEMVizViewer::SetSelectedViewer(selectedBefore);
    // This gives back the reference from QueryInterface; the one from creation is given back
    // below, on the failing path too.
    unstream->Release();
  }
  object->Release();
  return status;
}

// What applying the section came to; failures never reach the report.
std::string SessionWords(HRESULT status, bool hasSection) {
  if (status == S_OK) return "applied";
  // S_FALSE has two sources: SessionJson sets it itself when the document has no section, while
  // with a section present it is the component's own answer.
  if (status == S_FALSE) return hasSection ? "no viewer selected" : "no session properties";
  return KovexStatusWords(status);
}

// There is no default label, so a compiler can warn when a new kind is not handled; a value
// outside the three falls through to "unknown".
const char* KindWord(ZEMLightSourceKind kind) {
  switch (kind) {
    case ZEMDirectionalLight: return "directional";
    case ZEMPointLight: return "point";
    case ZEMAmbientLight: return "ambient";
  }
  return "unknown";
}

// Floats go out in their own shortest form: 0.85f as 0.85, not 0.8500000238418579.
nlohmann::ordered_json Triple(float a, float b, float c) {
  return nlohmann::ordered_json::array({KovexFloatValue(a), KovexFloatValue(b), KovexFloatValue(c)});
}

nlohmann::ordered_json LightJson(const ZEM3DLightSourceRep& light) {
  nlohmann::ordered_json out;
  // The same three variables serve colour, direction and position in turn. Each Triple must
  // therefore be built before the next getter overwrites them.
  float x = 0, y = 0, z = 0;
  out["kind"] = KindWord(light.GetKind());
  light.GetColor(x, y, z);
  out["color"] = Triple(x, y, z);
  // A directional light reports a direction and a point light a position; other kinds get neither
  // key, and PrintText relies on that absence.
  if (light.GetKind() == ZEMDirectionalLight) {
    light.GetDirection(x, y, z);
    out["direction"] = Triple(x, y, z);
  } else if (light.GetKind() == ZEMPointLight) {
    light.GetPosition(x, y, z);
    out["position"] = Triple(x, y, z);
  }
  out["intensity"] = KovexFloatValue(light.GetIntensity());
  return out;
}

// What the viewer was given; null for what it was not.
nlohmann::ordered_json ViewerJson(const ZEMVizViewer& viewer) {
  nlohmann::ordered_json out;
  const ZEMVizViewer::CallCounts& calls = viewer.GetCallCounts();
  float r = 0, g = 0, b = 0;
  viewer.GetBackgroundColor(r, g, b);
  // The getter gives numbers whether or not a colour was ever set, so the call count decides
  // between a real colour and null.
  out["background"] = calls.backgroundColor ? Triple(r, g, b) : nlohmann::ordered_json();
  out["graduated"] = calls.graduatedBackground ? nlohmann::ordered_json(viewer.GetGraduatedBackground() == 1)
                                               : nlohmann::ordered_json();
  const ZEM3DViewpoint& viewpoint = viewer.GetMain3DViewpoint();
  out["projection"] = viewpoint.GetProjectionTypeSetCount() == 0 ? nlohmann::ordered_json()
                      : viewpoint.GetProjectionType() == ZEMPerspectiveProjection
                          ? nlohmann::ordered_json("perspective")
                          : nlohmann::ordered_json("parallel");
  // Both slots are listed even when one is empty. With only a second light the array is null
  // followed by that light, so the index still tells the slot.
  nlohmann::ordered_json lights = nlohmann::ordered_json::array();
  for (const ZEM3DLightSourceRep* light : {viewer.GetFirstLightSourceRep(), viewer.GetSecondLightSourceRep()})
    lights.push_back(light ? LightJson(*light) : nlohmann::ordered_json());
  // An empty array means that the lights were never set, which differs from an array of nulls,
  // where they were set to none.
  out["lights"] = calls.lightSourceReps ? lights : nlohmann::ordered_json::array();
  return out;
}

std::string TripleText(const nlohmann::ordered_json& triple) {
  // With %g a number takes at most 13 characters, as in -1.23457e-308, so three of them with two
  // spaces and the terminator need 42 bytes.
  char text[96];
  std::snprintf(text, sizeof text, "%g %g %g", triple[0].get<double>(), triple[1].get<double>(),
                triple[2].get<double>());
  return text;
}

// The viewer must be a full report from ViewerJson: reading a missing key through a const JSON
// value is undefined. RunSession returns on failure before it gets here, when that report would be
// unfilled.
void PrintText(const SessionOptions& options, const std::string& words, HRESULT status,
               const nlohmann::ordered_json& viewer) {
  std::printf("file:        %s\n", options.file.c_str());
  std::printf("status:      %s (%s)\n", words.c_str(), KovexStatusHex(status).c_str());
  std::printf("background:  %s\n", viewer["background"].is_null() ? "not set" : TripleText(viewer["background"]).c_str());
  std::printf("graduated:   %s\n", viewer["graduated"].is_null() ? "not set" : viewer["graduated"].get<bool>() ? "on" : "off");
  std::printf("projection:  %s\n",
              viewer["projection"].is_null() ? "not set" : viewer["projection"].get<std::string>().c_str());
  if (viewer["lights"].empty()) std::printf("lights:      not set\n");
  // Empty slots advance the number too, so "light 2" is the viewer's second light even when the
  // first is none.
  int slot = 1;
  for (const auto& light : viewer["lights"]) {
    if (light.is_null()) {
      std::printf("light %d:     none\n", slot++);
      continue;
    }
    std::string where = light.contains("direction")  ? ", direction " + TripleText(light["direction"])
                        : light.contains("position") ? ", position " + TripleText(light["position"])
                                                     : "";
    std::printf("light %d:     %s, colour %s%s, intensity %g\n", slot++, light["kind"].get<std::string>().c_str(),
                TripleText(light["color"]).c_str(), where.c_str(), light["intensity"].get<double>());
  }
}

// The --json report; viewerReport receives what the viewer was given, for the text.
nlohmann::ordered_json SessionJson(ZEMKovexParser& parser, const std::string& file, HRESULT& status,
                                   nlohmann::ordered_json& viewerReport, std::string& words) {
  ZEMLightXmlElementItf* section = nullptr;
  static_cast<void>(parser.GetDefaultSessionPropertiesNode(&section));
  ZEMVizViewer viewer;
  // A document without the section applies nothing: reported as S_FALSE.
  status = section ? ApplySession(section, viewer) : S_FALSE;
  nlohmann::ordered_json out;
  out["file"] = file;
  // On this path viewerReport and words stay as the caller passed them. S_FALSE is not a failure
  // code, so a document without the section still gets a full report from an untouched viewer.
  if (FAILED(status)) {
    out["status"] = KovexStatusJson(status);
    return out;
  }
  viewerReport = ViewerJson(viewer);
  words = SessionWords(status, section != nullptr);
  out["status"] = {{"code", KovexStatusHex(status)}, {"words", words}};
  out["sessionProperties"] = section != nullptr;
  // The viewer's keys are copied to the top level, after the status, in the order ViewerJson added
  // them.
  for (auto& [key, value] : viewerReport.items()) out[key] = value;
  return out;
}

int RunSession(const SessionOptions& options) {
  ZEMKovexParser parser;
  HRESULT status = S_OK;
  if (!KovexOpenDocument(parser, options.file, status)) return 1;
  nlohmann::ordered_json viewer;
  std::string words;
  nlohmann::ordered_json out = SessionJson(parser, options.file, status, viewer, words);
  // Only failure codes end the verb with 1; "no session properties" is printed as a normal report
  // with exit code 0.
  if (FAILED(status)) {
    KovexPrintError(options.file, "apply session properties", status);
    return 1;
  }
  if (options.json)
    KovexPrintJson(out);
  else
    PrintText(options, words, status, viewer);
  return 0;
}
}  // namespace

nlohmann::ordered_json KovexSessionReport(ZEMKovexParser& parser, const std::string& file, HRESULT& status) {
  nlohmann::ordered_json viewer;
  std::string words;
  // The viewer report and words are only needed for text output; their content is already in the
  // returned JSON, so the locals are dropped.
  return SessionJson(parser, file, status, viewer, words);
}

KovexVerbRun KovexAttachSessionVerb(CLI::App& subcommand) {
  auto options = std::make_shared<SessionOptions>();
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  subcommand.add_flag("--json", options->json, "Print the report as JSON");
  subcommand.footer("Example:\n  kovex session sample.kovex --json\n"
                    "  Reports the background, projection and lights the document gives a viewer.");
  return [options] { return RunSession(*options); };
}
