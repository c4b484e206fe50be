// The glTF export of an opened document: one root node carrying the unit
// and axis change, under it one node per occurrence with its placement, the
// views' cameras and the session's lights; one mesh per reference and
// colouring, built from the Lumo blocks of the representations its
// InstanceReps name. Nodes are written as their subtrees end (children
// before parents), so memory holds only the path being walked.
#include "KovexGltfExport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "KovexAtomicFile.h"
#include "KovexGltfGeometry.h"
#include "KovexGltfWriter.h"
#include "KovexGraphicStyle.h"
#include "KovexOccurrenceWalk.h"
#include "KovexStatusText.h"
#include "ZEMGraphicMaterial.h"
#include "ZEMKovexDefaultSessionProperties.h"
#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMReadLumo.h"
#include "ZEMStatusNames.h"
#include "ZEMVizViewer.h"

namespace {

using Json = nlohmann::ordered_json;

// A colouring from the document's graphic properties; a component below 0 is not given.
struct Dressing {
  // While this is false the dressing changes nothing: Overlay and MeshOf test it before they apply
  // any component.
  bool present = false;
  // Colour and alpha can be given separately, so -1 marks a missing component; 0 could not, being
  // a valid value.
  double rgba[4] = {-1, -1, -1, -1};
  float roughness = 0.5f;
  std::string name;  // the material's name, when a material gave it
};

// A colour component or coefficient kept within 0 to 1; one that is not a number counts as 1.
float Unit(double value) {
  // NaN is neither below 0 nor above 1 and would pass the clamp unchanged, so it is caught first.
  // 1.7 gives 1, -0.2 gives 0, and either infinity gives 1.
  if (!std::isfinite(value)) return 1.0f;
  return static_cast<float>(value < 0 ? 0 : value > 1 ? 1 : value);
}

// The standard sRGB transfer function, undone: an sRGB component as a linear one.
float Linear(float srgb) {
  double c = srgb;
  // Near black the curve is a straight line, above 0.04045 a power: 0.5 becomes about 0.214.
  // MaterialIndex calls this on the way into the file, where glTF expects linear colour factors.
  return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

// The colour of a material element the document names by identifier.
bool MaterialColour(ZEMKovexParser& parser, ZEMLightXmlElementItf* dressing, Dressing& out) {
  unsigned int id = 0;
  // The dressing is not written until the identifier, the element and the translated material have
  // all been obtained, so a failure leaves it as it was.
  if (dressing->GetValue().ConvertToNum(&id, "%u") <= 0) return false;
  ZEMLightXmlElementItf* element = nullptr;
  if (parser.GetGraphicMaterialNode(id, &element) != ZEM_S_BASIC_MATERIAL || !element) return false;
  ZEMGraphicMaterial* material = nullptr;
  if (FAILED(ZEMKovexLightTranslatorServices::TranslateKovexBasicMaterial(element, &material)) || !material)
    return false;
  material->GetColor(out.rgba[0], out.rgba[1], out.rgba[2], out.rgba[3]);
  // Transparency reduces the alpha the colour already has: alpha 0.8 with transparency 0.25 gives
  // 0.8 * 0.75 = 0.6.
  out.rgba[3] *= 1.0 - material->GetTransparency();
  out.roughness = Unit(1.0 - material->GetShininess());
  out.name = material->GetName().Utf8();
  if (out.name.empty()) out.name = element->GetAttributeValue("name").Utf8();
  // Released once colour, coefficients and name have been copied; the pointer must not be used
  // after this.
  material->Release();
  return true;
}

// The surface colour or basic material a graphic-properties element gives, if any.
Dressing ReadDressingOf(ZEMKovexParser& parser, ZEMLightXmlElementItf* properties) {
  Dressing out;
  if (!properties) return out;
  ZEMLightXmlElementItf* dressing = nullptr;
  // The kind selects the reading: a colour holds its components itself, a material identifier
  // leads to another element. With a different kind the dressing stays not present.
  HRESULT kind = parser.GetSurfaceAttributesElement(properties, &dressing);
  if (!dressing) return out;
  if (kind == ZEM_S_COLOR) {
    HRESULT status = parser.GetColor(dressing, out.rgba[0], out.rgba[1], out.rgba[2], out.rgba[3]);
    // A colour without alpha is made opaque here instead of leaving -1, so in Overlay it also
    // replaces the alpha of the dressing beneath it.
    if (status == ZEM_S_COLOR_WITHOUT_ALPHA) out.rgba[3] = 1;
    out.present = status == ZEM_S_COLOR_WITH_ALPHA || status == ZEM_S_COLOR_WITHOUT_ALPHA || status == ZEM_S_ALPHA_ONLY;
  } else if (kind == ZEM_S_MATERIAL_ID) {
    out.present = MaterialColour(parser, dressing, out);
  }
  // A component that reads as no number ("nan", "inf") is not given.
  for (double& component : out.rgba)
    if (!std::isfinite(component)) component = -1;
  return out;
}

// Null stands both for no element and for an element without graphic properties; ReadDressingOf
// and HiddenBy take it as nothing given.
ZEMLightXmlElementItf* GraphicPropertiesOf(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  ZEMLightXmlElementItf* properties = nullptr;
  if (!element || parser.GetGraphicPropertiesNode(element, &properties) != S_OK) return nullptr;
  return properties;
}

// The instance's dressing over its reference's: what the instance does not give, the reference does.
Dressing Overlay(const Dressing& over, const Dressing& under) {
  if (!over.present) return under;
  if (!under.present) return over;
  Dressing out = under;
  // Red, green and blue are taken over together or not at all. An alpha-only dressing of 0.5 over
  // an opaque red gives red with alpha 0.5.
  bool wholeColour = over.rgba[0] >= 0 && over.rgba[1] >= 0 && over.rgba[2] >= 0;
  for (int i = 0; wholeColour && i < 3; ++i) out.rgba[i] = over.rgba[i];
  if (wholeColour) {
    // Roughness and name describe the surface the colour came from, so they move with the colour
    // and stay when only alpha changes.
    out.roughness = over.roughness;
    out.name = over.name;
  }
  if (over.rgba[3] >= 0) out.rgba[3] = over.rgba[3];
  return out;
}

bool Finite(const std::vector<float>& values) {
  for (float value : values)
    if (!std::isfinite(value)) return false;
  return true;
}

// "colour 0.3 0.32 0.35", "... alpha 0.5": the numbers as the document
// wrote them; colours a representation holds as bytes to two decimals.
std::string ColourName(const float rgba[4], bool fromBytes) {
  auto text = [&](float value) {
    // A byte of 77 is held as 77 / 255 = 0.30196 and is named 0.3; without the rounding the name
    // would carry digits that the byte never had.
    return KovexNumberText(fromBytes ? std::round(value * 100.0) / 100.0 : KovexFloatValue(value));
  };
  std::string name = "colour " + text(rgba[0]) + " " + text(rgba[1]) + " " + text(rgba[2]);
  if (rgba[3] < 1.0f) name += " alpha " + text(rgba[3]);
  return name;
}

// A surface's looks as the document gives them (sRGB colour).
struct Look {
  std::string name;
  // The neutral grey that remains when FaceLook finds neither a material nor a colour.
  float color[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  float roughness = 0.5f;
  bool doubleSided = false;
  bool fromBytes = false;  // the colour came as bytes from a representation
  // Two looks share one glTF material exactly when these values match. fromBytes belongs to the
  // key because ColourName builds a different name from the same numbers depending on it. The
  // floats must not be NaN, which a std::map cannot order.
  auto Key() const {
    return std::make_tuple(name, color[0], color[1], color[2], color[3], roughness, doubleSided, fromBytes);
  }
};

// The twelve numbers of a placement, the rotation column by column and then
// the translation, as glTF's column-major 4 by 4 matrix.
void Columns(const double m[12], double out[16]) {
  const double columns[16] = {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, m[9], m[10], m[11], 1};
  for (int i = 0; i < 16; ++i) out[i] = columns[i];
}

// The comparison is exact: a matrix that is off by rounding is still written, while negative zeros
// count as zeros.
bool IsIdentity(const double m[12]) {
  const double identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 12; ++i)
    if (m[i] != identity[i]) return false;
  return true;
}

bool AllFinite(const double* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// A placement as translation, rotation (unit quaternion x y z w) and scale;
// false when the 3 by 3 part is no rotation times a scale along the axes.
bool Decompose(const double m[12], float t[3], float r[4], float s[3]) {
  double c[3][3] = {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}};
  double scale[3];
  for (int i = 0; i < 3; ++i) {
    scale[i] = std::sqrt(c[i][0] * c[i][0] + c[i][1] * c[i][1] + c[i][2] * c[i][2]);
    // Written as a negated comparison so that a NaN length fails too. A collapsed axis has no
    // direction, and dividing by its length below would be meaningless.
    if (!(scale[i] > 1e-12)) return false;
  }
  double det = c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) - c[1][0] * (c[0][1] * c[2][2] - c[0][2] * c[2][1]) +
               c[2][0] * (c[0][1] * c[1][2] - c[0][2] * c[1][1]);
  // A negative determinant means the placement mirrors, which no rotation can express. The sign is
  // put on the first scale: columns (-1,0,0), (0,1,0), (0,0,1) give scale (-1,1,1) and no
  // rotation.
  if (det < 0) scale[0] = -scale[0];
  double q[3][3];  // rotation, columns
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) q[i][k] = c[i][k] / scale[i];
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      double dot = q[i][0] * q[j][0] + q[i][1] * q[j][1] + q[i][2] * q[j][2];
      // Axes that are not perpendicular mean shear, which translation, rotation and scale cannot
      // hold. The columns have unit length here, so the tolerance is about 1e-5 radians whatever
      // the scale.
      if (std::fabs(dot) > 1e-5) return false;
    }
  // Rotation matrix (row r, column k) = q[k][r].
  double trace = q[0][0] + q[1][1] + q[2][2], x, y, z, w;
  // The four cases divide by a term derived from the trace or the largest diagonal entry, so the
  // divisor does not come near zero. A quarter turn about z has trace 1, k = 0.5 / sqrt(2) =
  // 0.3536, and gives w = 0.25 / k = 0.7071 and z = 2 * k = 0.7071.
  if (trace > 0) {
    double k = 0.5 / std::sqrt(trace + 1.0);
    w = 0.25 / k;
    x = (q[1][2] - q[2][1]) * k;
    y = (q[2][0] - q[0][2]) * k;
    z = (q[0][1] - q[1][0]) * k;
  } else if (q[0][0] > q[1][1] && q[0][0] > q[2][2]) {
    // Reached with a trace of 0 or less, for instance a half turn about x: the diagonal 1, -1, -1
    // gives k = 2 * sqrt(4) = 4, x = 1 and w = 0.
    double k = 2.0 * std::sqrt(1.0 + q[0][0] - q[1][1] - q[2][2]);
    w = (q[1][2] - q[2][1]) / k;
    x = 0.25 * k;
    y = (q[1][0] + q[0][1]) / k;
    z = (q[2][0] + q[0][2]) / k;
  } else if (q[1][1] > q[2][2]) {
    double k = 2.0 * std::sqrt(1.0 + q[1][1] - q[0][0] - q[2][2]);
    w = (q[2][0] - q[0][2]) / k;
    x = (q[1][0] + q[0][1]) / k;
    y = 0.25 * k;
    z = (q[2][1] + q[1][2]) / k;
  } else {
    double k = 2.0 * std::sqrt(1.0 + q[2][2] - q[0][0] - q[1][1]);
    w = (q[0][1] - q[1][0]) / k;
    x = (q[2][0] + q[0][2]) / k;
    y = (q[2][1] + q[1][2]) / k;
    z = 0.25 * k;
  }
  // The tolerated skew and rounding leave the length slightly off 1, and glTF requires a unit
  // quaternion. A NaN length also ends in false.
  double length = std::sqrt(x * x + y * y + z * z + w * w);
  if (!(length > 0)) return false;
  const double rotation[4] = {x / length, y / length, z / length, w / length};
  for (int i = 0; i < 4; ++i) r[i] = static_cast<float>(rotation[i]);
  for (int i = 0; i < 3; ++i) {
    t[i] = static_cast<float>(m[9 + i]);
    s[i] = static_cast<float>(scale[i]);
  }
  return true;
}


// A frame (unit, right-handed axes x y z at origin) as a node's translation,
// rotation and scale, the scale undoing the root node's unit change so that
// the frame keeps its size in metres.
void PutFrame(const double x[3], const double y[3], const double z[3], const double origin[3], double scale,
              nlohmann::ordered_json& node) {
  const double m[12] = {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2], origin[0], origin[1], origin[2]};
  float t[3], r[4], s[3];
  // If the axes do not form a frame the node is left without a transform and so sits at the root's
  // origin.
  if (!Decompose(m, t, r, s)) return;
  node["translation"] = {origin[0], origin[1], origin[2]};
  node["rotation"] = {r[0], r[1], r[2], r[3]};
  // The translation stays in document units, since the root's scale applies to it as to the
  // geometry. The frame itself must not shrink: with a unit scale of 0.001 the node gets 1000, and
  // the product is 1.
  if (scale != 1.0) node["scale"] = {1.0 / scale, 1.0 / scale, 1.0 / scale};
}

// On false the vector is unchanged; zero, NaN and infinite lengths are refused.
bool Normalise(double v[3]) {
  double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(length > 1e-12) || !std::isfinite(length)) return false;
  for (int i = 0; i < 3; ++i) v[i] /= length;
  return true;
}

void CrossInto(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Axes x, y for a frame whose z is given (unit): y from the hint when it is
// not along z, else any perpendicular.
void CompleteFrame(const double z[3], const double* yHint, double x[3], double y[3]) {
  double hint[3] = {0, 1, 0};
  if (yHint) {
    for (int i = 0; i < 3; ++i) hint[i] = yHint[i];
  }
  // The hint loses its part along z, and if nothing is left the next one is tried: the given hint,
  // then +Y, then +X. Three attempts are enough because z cannot lie along both Y and X. With z
  // and hint both (0,0,1) the second attempt gives y = (0,1,0).
  for (int attempt = 0; attempt < 3; ++attempt) {
    double dot = hint[0] * z[0] + hint[1] * z[1] + hint[2] * z[2];
    for (int i = 0; i < 3; ++i) y[i] = hint[i] - dot * z[i];
    if (Normalise(y)) break;
    const double fallback[2][3] = {{0, 1, 0}, {1, 0, 0}};
    for (int i = 0; i < 3; ++i) hint[i] = fallback[attempt % 2][i];
  }
  // y cross z keeps the frame right-handed: (0,1,0) cross (0,0,1) is (1,0,0).
  CrossInto(y, z, x);
  Normalise(x);
}

// ---------------------------------------------------------------------------
// Views

struct ViewEffect {
  // Each has... flag tells whether the view speaks about that aspect at all; the value beside it
  // counts only then. A view that says visible thus differs from one that says nothing.
  bool hasVisibility = false, hidden = false;
  bool hasSelectable = false, selectable = true;
  Dressing dressing;
  bool hasMatrix = false;
  double matrix[12] = {};
  std::string representation;
  bool hasRepresentation = false;
};

// Vectors keep these defaults when the document gives none, and the has... flags record which were
// read. The numbers are in document units; WriteCamera converts them and rejects unusable ones.
struct ViewCamera {
  HRESULT kind = ZEM_S_NOT_FOUND;
  bool decoded = false;
  double position[3] = {0, 0, 0}, sight[3] = {0, 0, -1}, up[3] = {0, 0, 1}, right[3] = {1, 0, 0};
  bool hasPosition = false, hasSight = false, hasUp = false, hasRight = false;
  // The meaning of last depends on the kind: WriteCamera takes it as the vertical opening in
  // degrees for a perspective view and as the full height of the picture for a parallel one.
  double nearPlane = 1, farPlane = 10000, last = 0, targetDistance = 0;
};

struct ViewRecord {
  int number = 0;
  std::string name, description;
  ViewCamera camera;
  std::vector<std::pair<int, ViewEffect>> properties;  // in document order, each occurrence once
};

// Takes over a new[] array of three floats (null: not given); out keeps its
// value unless all three are numbers.
bool TakeVector(float*& values, double out[3]) {
  // The array is freed on every path, and the caller's pointer is cleared with it so that it
  // cannot be freed twice. Reading into a local first keeps out from ending up half changed when
  // the second or third number is not finite.
  double read[3] = {0, 0, 0};
  bool given = values != nullptr;
  for (int i = 0; given && i < 3; ++i) read[i] = KovexFloatValue(values[i]);
  delete[] values;
  values = nullptr;
  if (!given || !AllFinite(read, 3)) return false;
  for (int i = 0; i < 3; ++i) out[i] = read[i];
  return true;
}

ViewCamera ReadViewCamera(ZEMKovexParser& parser, ZEMLightXmlElementItf* view) {
  ViewCamera camera;
  ZEMLightXmlElementItf* viewpoint = nullptr;
  camera.kind = parser.GetAlternateViewViewpoint(view, &viewpoint);
  // Another kind, or no viewpoint, returns with decoded false, which makes WriteCamera write no
  // camera.
  if (camera.kind != ZEM_S_PERSPECTIVE_VIEWPOINT && camera.kind != ZEM_S_PARALLEL_VIEWPOINT) return camera;
  float *position = nullptr, *sight = nullptr, *right = nullptr, *up = nullptr;
  float target = 0, nearPlane = 0, farPlane = 0, last = 0;
  HRESULT status =
      camera.kind == ZEM_S_PERSPECTIVE_VIEWPOINT
          ? parser.GetConicViewpointData(viewpoint, &position, &sight, &right, &up, target, nearPlane, farPlane, last)
          : parser.GetCylindricViewpointData(viewpoint, &position, &sight, &right, &up, target, nearPlane, farPlane,
                                             last);
  // The vectors are taken before the status counts, because a failed call may still have allocated
  // some of them.
  camera.hasPosition = TakeVector(position, camera.position);
  camera.hasSight = TakeVector(sight, camera.sight);
  camera.hasRight = TakeVector(right, camera.right);
  camera.hasUp = TakeVector(up, camera.up);
  camera.targetDistance = KovexFloatValue(target);
  camera.nearPlane = KovexFloatValue(nearPlane);
  camera.farPlane = KovexFloatValue(farPlane);
  camera.last = KovexFloatValue(last);
  // Only a full S_OK makes the camera usable; values read from a partly failed call stay in the
  // record but are not exported.
  camera.decoded = status == S_OK;
  return camera;
}

ViewEffect ReadViewEffect(ZEMKovexParser& parser, ZEMLightXmlElementItf* property) {
  ViewEffect effect;
  double* position = nullptr;
  ZEMLightXmlElementItf* graphicProperties = nullptr;
  // A start value that XML 1.0 text cannot contain. If the argument still equals it after the
  // call, the property names no representation, whereas an empty text counts as one that was
  // given.
  ZEMUnicodeString none("\x01");
  ZEMUnicodeString representation = none;
  static_cast<void>(parser.GetAlternateViewPropertyData(property, &position, &graphicProperties, representation));
  // A position with a number that is not finite is ignored as a whole, so the occurrence keeps its
  // own placement. The array is freed either way.
  if (position && AllFinite(position, 12)) {
    effect.hasMatrix = true;
    for (int i = 0; i < 12; ++i) effect.matrix[i] = position[i];
  }
  delete[] position;
  if (!(representation == none)) {
    effect.hasRepresentation = true;
    effect.representation = representation.Utf8();
  }
  if (graphicProperties) {
    KovexGraphicStyle style = KovexReadGraphicStyle(parser, graphicProperties);
    // Visibility and selectability are read together, so both flags depend on the one status.
    if (style.behaviourStatus == S_OK) {
      effect.hasVisibility = effect.hasSelectable = true;
      effect.hidden = style.visible == 0;
      effect.selectable = style.selectable != 0;
    }
    effect.dressing = ReadDressingOf(parser, graphicProperties);
  }
  return effect;
}

std::vector<ViewRecord> ReadViews(ZEMKovexParser& parser) {
  std::vector<ViewRecord> views;
  ZEMRawCollint numbers;
  static_cast<void>(parser.GetAlternateViewList(numbers));
  std::vector<int> seenViews;
  for (int i = 1; i <= numbers.Size(); ++i) {
    int number = numbers[i];
    bool seen = false;
    // A view number listed twice is read once, at its first place. The number is recorded before
    // the view is fetched, so a view that could not be read is not tried again.
    for (int known : seenViews) seen = seen || known == number;
    if (seen) continue;
    seenViews.push_back(number);
    ZEMLightXmlElementItf* view = nullptr;
    ZEMUnicodeString name, description;
    if (FAILED(parser.GetAlternateView(number, &view, name, description)) || !view) continue;
    ViewRecord record;
    record.number = number;
    record.name = name.Utf8();
    record.description = description.Utf8();
    record.camera = ReadViewCamera(parser, view);
    ZEMRawCollint occurrences;
    static_cast<void>(parser.GetOccurenceIdList(view, occurrences));
    std::unordered_map<int, bool> seenOccurrences;
    for (int k = 1; k <= occurrences.Size(); ++k) {
      int occurrence = occurrences[k];
      // The first entry for an occurrence wins, which keeps the list free of repeats for _Effects
      // and for the view's JSON.
      if (!seenOccurrences.emplace(occurrence, true).second) continue;
      ZEMLightXmlElementItf* property = nullptr;
      if (parser.GetAlternateViewProperty(view, occurrence, &property) != S_OK || !property) continue;
      record.properties.emplace_back(occurrence, ReadViewEffect(parser, property));
    }
    views.push_back(std::move(record));
  }
  return views;
}

// Reports what the view asks for whether or not it is applied. A whole colour is written with
// alpha 1 when none is given; an alpha alone is written under its own key.
Json PropertyJson(int occurrence, const ViewEffect& effect) {
  Json out = {{"occurrence", occurrence}};
  if (effect.hasVisibility) out["hidden"] = effect.hidden;
  const Dressing& d = effect.dressing;
  if (d.present && d.rgba[0] >= 0 && d.rgba[1] >= 0 && d.rgba[2] >= 0)
    out["color"] = {d.rgba[0], d.rgba[1], d.rgba[2], d.rgba[3] >= 0 ? d.rgba[3] : 1.0};
  else if (d.present && d.rgba[3] >= 0)
    out["alpha"] = d.rgba[3];
  if (d.present && !d.name.empty()) out["material"] = d.name;
  if (effect.hasSelectable) out["selectable"] = effect.selectable;
  if (effect.hasMatrix) out["matrix"] = std::vector<double>(effect.matrix, effect.matrix + 12);
  if (effect.hasRepresentation) out["representation"] = effect.representation;
  return out;
}

// ---------------------------------------------------------------------------
// Session properties

struct SessionLight {
  // These start values stand in until ReadSession copies the light's own into them.
  ZEMLightSourceKind kind = ZEMDirectionalLight;
  float color[3] = {1, 1, 1};
  float direction[3] = {0, 0, -1};
  float position[3] = {0, 0, 0};
  float intensity = 1;
};

// present says that the document has the section. The remaining flags say which settings the
// section actually made, so that the viewer's defaults are not exported as if they came from the
// document.
struct Session {
  bool present = false;
  bool hasBackground = false, hasGraduated = false, graduated = false;
  float background[3] = {0, 0, 0};
  std::string projection;
  std::vector<SessionLight> lights;
};

Session ReadSession(ZEMKovexParser& parser) {
  Session session;
  ZEMLightXmlElementItf* section = nullptr;
  static_cast<void>(parser.GetDefaultSessionPropertiesNode(&section));
  if (!section) return session;
  session.present = true;
  ZEMVizViewer viewer;
  ZEMBaseUnknown* object = nullptr;
  if (FAILED(ZEMCreateLateTypeInstance(ZEM_KOVEX_DEFAULT_SESSION_PROPERTIES_LATE_TYPE, &object)) || !object)
    return session;
  void* found = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_ZEMIKovexUnstream, &found))) {
    auto* unstream = static_cast<ZEMIKovexUnstream*>(static_cast<ZEMBaseUnknown*>(found));
    // The section is read by applying it to a viewer, and the one it applies to is the selected
    // one, a setting shared beyond this function. The local viewer is selected for this call alone
    // and the former one put back; otherwise the selection would point at an object destroyed on
    // return.
    ZEMVizViewer* selectedBefore = ZEMVizViewer::GetSelectedViewer();
    ZEMVizViewer::SetSelectedViewer(&viewer);
    ZEMBaseUnknown* result = nullptr;
    unstream->Unstream(section, nullptr, &result);
    ZEMVizViewer::SetSelectedViewer(selectedBefore);
    unstream->Release();
  }
  object->Release();
  const ZEMVizViewer::CallCounts& calls = viewer.GetCallCounts();
  // The viewer returns a colour in any case; the count of calls made on it tells whether the
  // section set one.
  session.hasBackground = calls.backgroundColor > 0;
  viewer.GetBackgroundColor(session.background[0], session.background[1], session.background[2]);
  session.hasGraduated = calls.graduatedBackground > 0;
  session.graduated = viewer.GetGraduatedBackground() == 1;
  const ZEM3DViewpoint& viewpoint = viewer.GetMain3DViewpoint();
  // Without a projection set by the section the text stays empty, and WriteRoot leaves the key
  // out.
  if (viewpoint.GetProjectionTypeSetCount() != 0)
    session.projection = viewpoint.GetProjectionType() == ZEMPerspectiveProjection ? "perspective" : "parallel";
  for (const ZEM3DLightSourceRep* light : {viewer.GetFirstLightSourceRep(), viewer.GetSecondLightSourceRep()}) {
    // The two light slots are read only after the section has set lights; otherwise the viewer's
    // own would be exported.
    if (!light || !calls.lightSourceReps) continue;
    SessionLight out;
    out.kind = light->GetKind();
    light->GetColor(out.color[0], out.color[1], out.color[2]);
    light->GetDirection(out.direction[0], out.direction[1], out.direction[2]);
    light->GetPosition(out.position[0], out.position[1], out.position[2]);
    out.intensity = light->GetIntensity();
    session.lights.push_back(out);
  }
  return session;
}

// ---------------------------------------------------------------------------
// Meshes and materials

class MeshBuilder {
 public:
  MeshBuilder(ZEMKovexParser& parser, KovexGltfWriter& writer) : _Parser(parser), _Writer(writer) {}

  // What the extras tell about a representation; its pieces stay in Rep.
  struct RepSummary {
    int id = -1;
    size_t triangles = 0;
  };

  // The mesh of a reference under a dressing; -1 when it has no geometry.
  int MeshOf(ZEMLightXmlElementItf* reference, int referenceId, const Dressing& dressing) {
    // The key holds the reference together with the full dressing, so occurrences that look alike
    // share one mesh and a recoloured one gets its own. Positions, normals and indices are shared
    // even then, because the pieces are reused. ReadDressingOf has replaced components that are
    // not finite, which the map's ordering needs.
    auto key = std::make_tuple(referenceId, dressing.present, dressing.rgba[0], dressing.rgba[1], dressing.rgba[2],
                               dressing.rgba[3], dressing.roughness, dressing.name);
    auto found = _Meshes.find(key);
    if (found != _Meshes.end()) return found->second;
    std::vector<KovexGltfWriter::Primitive> primitives;
    for (const Piece* piece : PiecesOf(reference, referenceId)) {
      KovexGltfWriter::Primitive primitive = piece->primitive;
      // The primitive is a copy, so the cached piece keeps its own look for the next dressing.
      primitive.material = MaterialIndex(dressing.present ? Dress(dressing, piece->look) : piece->look);
      primitives.push_back(primitive);
    }
    int mesh = primitives.empty() ? -1 : _Writer.AddMesh(KovexDescribeEntity(_Parser, reference).name, primitives);
    // A result of -1 is stored as well, so a reference without geometry is not searched again.
    _Meshes[key] = mesh;
    return mesh;
  }

  // The representations a reference's InstanceReps name, with their triangles.
  const std::vector<RepSummary>& RepresentationsOf(ZEMLightXmlElementItf* reference, int referenceId) {
    // Called for its side effect of filling the list. After MeshOf the representations are cached,
    // so this costs only a pass over the InstanceReps.
    PiecesOf(reference, referenceId);
    return _RepsOfReference[referenceId];
  }

  const std::vector<KovexExportSkipped>& SkippedRepresentations() const { return _Skipped; }

 private:
  struct Piece {
    KovexGltfWriter::Primitive primitive;
    Look look;
  };

  std::vector<const Piece*> PiecesOf(ZEMLightXmlElementItf* reference, int referenceId) {
    std::vector<const Piece*> pieces;
    // Must be read before the next line, which creates the entry. It keeps a second call from
    // appending the same summaries again.
    bool known = _RepsOfReference.count(referenceId) > 0;
    std::vector<RepSummary>& summaries = _RepsOfReference[referenceId];
    ZEMRawCollPV repInstances;
    static_cast<void>(_Parser.GetRepInstancesFromReference3D(reference, &repInstances));
    for (int i = 1; i <= repInstances.Size(); ++i) {
      ZEMLightXmlElementItf* referenceRep = nullptr;
      ZEMUnicodeString file;
      int externalId = -1;
      auto* instanceRep = static_cast<ZEMLightXmlElementItf*>(repInstances[i]);
      // An InstanceRep that leads to no ReferenceRep in this document is passed over without an
      // entry among the skipped ones.
      if (!instanceRep ||
          FAILED(_Parser.GetReferenceRepFromInstanceRep(instanceRep, &referenceRep, file, externalId)) ||
          !referenceRep)
        continue;
      int repId = -1;
      static_cast<void>(_Parser.GetEntityLocalID(referenceRep, repId));
      const Rep& rep = RepOf(referenceRep, repId);
      if (!known) summaries.push_back({repId, rep.triangles});
      // These pointers outlive the call because a Rep sits behind a unique_ptr and its pieces do
      // not change once RepOf has returned; a rehash of _Reps moves the pointers, not the Rep.
      for (const Piece& piece : rep.pieces) pieces.push_back(&piece);
    }
    return pieces;
  }

  // The pieces of one representation, with the geometry already handed to the writer. They hold
  // accessor numbers and looks, not vertices, which keeps the cache small.
  struct Rep {
    std::vector<Piece> pieces;
    size_t triangles = 0;
  };

  const Rep& RepOf(ZEMLightXmlElementItf* referenceRep, int id) {
    auto found = _Reps.find(id);
    if (found != _Reps.end()) return *found->second;
    auto rep = std::make_unique<Rep>();
    Rep& out = *rep;
    // Stored before loading, so a representation that fails stays cached as empty: it is reported
    // once however many references name it.
    _Reps[id] = std::move(rep);
    char* buffer = nullptr;
    unsigned int length = 0;
    ZEMUnicodeString docType;
    HRESULT status = _Parser.GetGeometricRepresentationBuffer(referenceRep, &buffer, length, docType);
    // The buffer comes from the C allocator and is owned from here on, so the early returns below
    // free it too.
    std::unique_ptr<char, decltype(&std::free)> owned(buffer, &std::free);
    if (status != S_OK) {
      std::string detail = KovexFailureDetail(_Parser);
      _Skipped.push_back({id, KovexStatusCause(status, detail)});
      return out;
    }
    ZEMLumoScene scene;
    if (ZEMReadLumo(buffer, length, scene) != S_OK) {
      _Skipped.push_back({id, docType.IsEmpty() ? "not a Lumo block" : "not a Lumo block: " + docType.Utf8()});
      return out;
    }
    // The raw block is dropped before the scene is processed, so the two are not both held during
    // the conversion. This needs a scene that keeps no pointer into the buffer.
    owned.reset();
    AddScene(scene, id, out);
    return out;
  }

  void AddScene(const ZEMLumoScene& scene, int repId, Rep& rep) {
    for (const ZEMLumoNode& node : scene.Nodes) {
      if (node.Attribute.Hidden) continue;
      for (const ZEMLumoMesh& mesh : node.Meshes) {
        // An empty mesh is passed over silently; positions that are not finite are reported, as
        // geometry that should be there is lost. One bad number drops the whole mesh.
        if (mesh.GetVertexCount() == 0 || !Finite(mesh.Positions)) {
          if (mesh.GetVertexCount() != 0) _Skipped.push_back({repId, "mesh with positions that are not numbers"});
          continue;
        }
        std::vector<std::vector<uint32_t>> faces;
        // Runs parallel to faces: entry f gives the look of triangle list f. Hidden and empty
        // faces are left out of both, so the numbering stays in step.
        std::vector<const ZEMLumoFace*> sources;
        for (const ZEMLumoFace& face : mesh.Faces) {
          if (face.Attribute.Hidden || face.Triangles.empty()) continue;
          faces.push_back(face.Triangles);
          sources.push_back(&face);
        }
        if (faces.empty()) continue;
        // Tested on the shown faces together. A hidden face therefore opens the surface, and the
        // pieces become double-sided so that the inside is not culled.
        bool closed = KovexIsClosedSurface(mesh.Positions, faces);
        KovexMeshData data;
        // The mesh's own normals are used only if there is one for each position and all are
        // finite. Otherwise they are computed, which may produce a new set of positions; hence
        // what follows reads data and not the mesh.
        bool withNormals = mesh.Normals.size() == mesh.Positions.size() && Finite(mesh.Normals);
        if (withNormals) {
          data.positions = mesh.Positions;
          data.normals = KovexUnitNormals(mesh.Normals);
          data.faces = std::move(faces);
        } else {
          data = KovexWithComputedNormals(mesh.Positions, faces);
        }
        if (data.positions.empty()) continue;
        // Positions and normals are written once for the mesh and shared by its faces; each face
        // adds only its indices. The division turns a count of floats into a count of vertices.
        int positions = _Writer.AddPositions(data.positions.data(), data.positions.size() / 3);
        int normals = _Writer.AddNormals(data.normals.data(), data.normals.size() / 3);
        for (size_t f = 0; f < data.faces.size(); ++f) {
          // A face may have no triangles left after the computation of normals. Its slot must
          // still exist, because f also selects the source face.
          if (data.faces[f].empty()) continue;
          Piece piece;
          piece.look = FaceLook(scene, node, *sources[f]);
          piece.look.doubleSided = !closed;
          piece.primitive.positions = positions;
          piece.primitive.normals = normals;
          piece.primitive.indices = _Writer.AddIndices(data.faces[f].data(), data.faces[f].size());
          rep.triangles += data.faces[f].size() / 3;
          rep.pieces.push_back(piece);
        }
      }
    }
  }

  // The face's material or colour, else its node's, else a neutral grey.
  static Look FaceLook(const ZEMLumoScene& scene, const ZEMLumoNode& node, const ZEMLumoFace& face) {
    Look look;
    // An index beyond the table means no material and leaves the look untouched, so the next
    // source can be tried.
    auto fromMaterial = [&](uint32_t index) {
      if (index >= scene.Materials.size()) return false;
      const ZEMLumoMaterial& material = scene.Materials[index];
      look.name = material.Name;
      for (int i = 0; i < 4; ++i) look.color[i] = Unit(material.Color[i]);
      // The clamped alpha is multiplied by the opacity: alpha 1 with transparency 0.25 gives 0.75.
      look.color[3] = Unit(look.color[3] * (1.0 - material.Transparency));
      look.roughness = Unit(1.0 - material.Shininess);
      return true;
    };
    auto fromAttribute = [&](const ZEMLumoAttribute& attribute) {
      if (!attribute.HasColor) return false;
      for (int i = 0; i < 4; ++i) look.color[i] = attribute.Color[i] / 255.0f;
      look.fromBytes = true;
      return true;
    };
    // Evaluation stops at the first source that answers: the face's material, the face's colour,
    // then the node's material. The node's colour comes last, and if that is missing too the
    // default grey remains.
    if (fromMaterial(face.Material) || fromAttribute(face.Attribute) || fromMaterial(node.Material)) return look;
    fromAttribute(node.Attribute);
    return look;
  }

  // The document's dressing over the representation's look: components it
  // does not give (an alpha-only colour) stay the representation's.
  static Look Dress(const Dressing& dressing, const Look& under) {
    Look look = under;
    // A name left empty by a plain colour makes MaterialIndex build one from the numbers. With
    // alpha alone the representation's name, roughness and colour stay.
    if (dressing.rgba[0] >= 0 && dressing.rgba[1] >= 0 && dressing.rgba[2] >= 0) {
      look.name = dressing.name;
      look.fromBytes = false;
      look.roughness = dressing.roughness;
      for (int i = 0; i < 3; ++i) look.color[i] = Unit(dressing.rgba[i]);
    }
    if (dressing.rgba[3] >= 0) look.color[3] = Unit(dressing.rgba[3]);
    return look;
  }

  int MaterialIndex(const Look& look) {
    // Looked up by the look as given, before names are made up and colours converted, so equal
    // looks meet whichever reference they come from.
    auto found = _Materials.find(look.Key());
    if (found != _Materials.end()) return found->second;
    KovexGltfWriter::Material material;
    material.name = look.name.empty() ? ColourName(look.color, look.fromBytes) : look.name;
    // Only the three colour components are converted; alpha is a coverage and is linear already.
    for (int i = 0; i < 3; ++i) material.color[i] = Linear(look.color[i]);
    material.color[3] = look.color[3];
    material.roughness = look.roughness;
    material.doubleSided = look.doubleSided;
    int index = _Writer.AddMaterial(material);
    _Materials[look.Key()] = index;
    return index;
  }

  ZEMKovexParser& _Parser;
  KovexGltfWriter& _Writer;
  std::map<std::tuple<int, bool, double, double, double, double, float, std::string>, int> _Meshes;
  // Held by pointer because PiecesOf hands out addresses of pieces inside a Rep.
  std::unordered_map<int, std::unique_ptr<Rep>> _Reps;
  std::unordered_map<int, std::vector<RepSummary>> _RepsOfReference;
  std::map<decltype(Look().Key()), int> _Materials;
  std::vector<KovexExportSkipped> _Skipped;
};

// ---------------------------------------------------------------------------
// Entities

Json TextOrNull(ZEMKovexParser& parser, HRESULT (ZEMKovexParser::*read)(ZEMLightXmlElementItf*, ZEMUnicodeString&),
                ZEMLightXmlElementItf* element) {
  ZEMUnicodeString text;
  // Any status but S_OK gives a JSON null, which EntityExtras takes as the sign to leave the key
  // out.
  return (parser.*read)(element, text) == S_OK ? Json(text.Utf8()) : Json();
}

// JSON as compact text; texts that are not UTF-8 get replacement characters.
std::string Text(const Json& json) { return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// {"id", "name", "description"?, "version"?, "attributes": [{"name", "type", "value"}]}
Json EntityExtras(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  KovexEntity entity = KovexDescribeEntity(parser, element);
  Json out = {{"id", entity.id}, {"name", entity.name}};
  Json description = TextOrNull(parser, &ZEMKovexParser::GetDescription, element);
  if (!description.is_null()) out["description"] = description;
  Json version = TextOrNull(parser, &ZEMKovexParser::GetVersion, element);
  if (!version.is_null()) out["version"] = version;
  ZEMListValZEMUnicodeString names, types, values;
  static_cast<void>(parser.GetUserDefinedAttributes(element, names, types, values));
  // The library lists declared types only for the attributes that have one,
  // so a type goes with its attribute only when every attribute has one.
  bool paired = types.Size() == names.Size();
  Json attributes = Json::array();
  for (int i = 1; i <= names.Size() && i <= values.Size(); ++i)
    attributes.push_back(
        {{"name", names[i].Utf8()}, {"type", paired ? Json(types[i].Utf8()) : Json()}, {"value", values[i].Utf8()}});
  out["attributes"] = attributes;
  return out;
}

// ---------------------------------------------------------------------------
// The walk

class Progress {
 public:
  Progress(bool on, long long total) : _On(on), _Total(total), _Last(std::chrono::steady_clock::now()) {}
  void Tick(long long done) {
    // The clock is read only when the count is a multiple of 256, and the line is redrawn at most
    // four times a second, so progress costs next to nothing in large trees.
    if (!_On || (done & 255) != 0) return;
    auto now = std::chrono::steady_clock::now();
    if (now - _Last < std::chrono::milliseconds(250)) return;
    _Last = now;
    Print(done);
  }
  void Done(long long done) {
    if (!_On) return;
    Print(done);
    Put("\n");
  }

 private:
  void Print(long long done) {
    char line[128];
    // The total may be unknown or differ from what the walk meets, so the share is capped at 100:
    // 512 of 2048 prints 25%. A total of 0 prints the count alone.
    if (_Total > 0)
      std::snprintf(line, sizeof line, "\rkovex export: %lld of %lld occurrences (%lld%%)", done, _Total,
                    done >= _Total ? 100 : done * 100 / _Total);
    else
      std::snprintf(line, sizeof line, "\rkovex export: %lld occurrences", done);
    Put(line);
  }
  // Straight to the terminal: the carriage return must reach it as it is,
  // not escaped as a control character the way document texts are.
  static void Put(const char* text) {
    std::fflush(stderr);
    size_t length = std::strlen(text);
    // write may take only part of the text, so the rest is sent again. On failure the line is
    // given up, because progress must not stop an export.
    while (length > 0) {
      ssize_t written = ::write(STDERR_FILENO, text, length);
      if (written <= 0) return;
      text += written;
      length -= static_cast<size_t>(written);
    }
  }
  bool _On;
  long long _Total;
  std::chrono::steady_clock::time_point _Last;
};

class Export {
 public:
  Export(ZEMKovexParser& parser, const KovexExportOptions& options, KovexGltfWriter& writer, KovexExportResult& result)
      : _Parser(parser), _Options(options), _Writer(writer), _Result(result), _Meshes(parser, writer) {}

  // Reads views and session, walks the tree while writing nodes, and writes the root last because
  // it needs the indices of the top nodes. On false, nodes may already have gone to the writer, so
  // its content must not be published.
  bool Run() {
    ZEMLightXmlElementItf* root = nullptr;
    if (_Parser.GetProductStructureRootReference(&root) != S_OK || !root) {
      _Result.error = "the document has no root reference";
      return false;
    }
    KovexEntity rootEntity = KovexDescribeEntity(_Parser, root);
    _Views = ReadViews(_Parser);
    _Session = ReadSession(_Parser);
    // View number 0 is the default view; ReadViews keeps a number once, so at most one matches.
    // _Applied is an index into _Views, not a view number.
    for (size_t i = 0; i < _Views.size(); ++i)
      if (_Views[i].number == 0 && _Options.applyDefaultView) _Applied = static_cast<int>(i);
    // The map points into _Views, which must not change from here on.
    if (_Applied >= 0)
      for (const auto& [occurrence, effect] : _Views[static_cast<size_t>(_Applied)].properties)
        _Effects.emplace(occurrence, &effect);

    long long total = 0;
    if (_Options.progress) {
      int count = 0;
      static_cast<void>(_Parser.GetOccurenceCount(count));
      total = count;
    }
    Progress progress(_Options.progress, total);

    KovexWalkLimits limits;
    limits.maxOccurrences = _Options.maxOccurrences;
    // One level more than allowed is visited, to tell that the tree goes deeper.
    limits.maxDepth = _Options.maxDepth + 1;
    bool tooDeep = false;
    bool complete = KovexWalkOccurrences(_Parser, rootEntity.id, limits, [&](const KovexOccurrence& occurrence) {
      // The walk is not broken off at the first level too deep; those occurrences are ignored and
      // the flag makes Run fail afterwards.
      if (occurrence.depth > _Options.maxDepth) {
        tooDeep = true;
        return;
      }
      Visit(occurrence);
      progress.Tick(_Counter - 1);
    });
    // Tested before the depth: a walk cut short by the occurrence limit has not seen the whole
    // tree.
    if (!complete) {
      _Result.error = "more than " + std::to_string(_Options.maxOccurrences) + " occurrences (--max-occurrences)";
      return false;
    }
    if (tooDeep) {
      _Result.error = "deeper than " + std::to_string(_Options.maxDepth) + " levels (--max-depth)";
      return false;
    }
    while (!_Pending.empty()) Close();
    // Groups of top-level leaves have no parent entry whose Close would write them, so that
    // happens here, before the root collects its children.
    for (auto& [mesh, group] : _TopGroups) _TopNodes.push_back(WriteGroup(mesh, group));
    progress.Done(_Counter - 1);

    WriteRoot(root, rootEntity);
    _Result.skipped = _Meshes.SkippedRepresentations();
    _Result.meshes = _Writer.GetMeshCount();
    _Result.materials = _Writer.GetMaterialCount();
    _Result.nodes = _Writer.GetNodeCount();
    return true;
  }

 private:
  // A group of leaf placements of one mesh under one parent, for EXT_mesh_gpu_instancing.
  struct Group {
    // Filled in step, with 3, 4 and 3 floats for each placement. extras holds one text per
    // placement, and its size is therefore the number of placements.
    std::vector<float> translations, rotations, scales;
    std::vector<std::string> extras;  // per placement, as JSON text
    std::string first;                // the node of the first placement, written alone when it stays alone
    std::string referenceName;
  };

  // An occurrence whose node waits for the end of its subtree.
  struct Pending {
    // The brace is left open so that Close can append the children, whose indices are known only
    // once they have been written.
    std::string node;  // the node's JSON text without its closing brace
    std::vector<int> children;
    int instanceId = -1;
    int repsAfter = 0;  // occurrence numbers its reference's InstanceReps take after the subtree
    Dressing viewDressing;  // the applied view's colour, inherited by the subtree
    // Null while shown, otherwise "document" or "view". It points to a string literal and is
    // handed down to the subtree.
    const char* hiddenBy = nullptr;
    std::map<int, Group> groups;  // by mesh
  };

  struct ReferenceFacts {
    // Null entries in the library's lists are not counted. The two counts decide whether an
    // occurrence is a leaf and how far the numbering moves on after its subtree.
    int instances = 0;     // Instance3D children
    int repInstances = 0;  // InstanceRep children
    std::string extras;           // the reference's extras, as JSON text
    std::string representations;  // its representations, as JSON text; empty until first needed
    Dressing dressing;
    bool hiddenByDocument = false;
  };

  ReferenceFacts& FactsOf(const KovexOccurrence& occurrence) {
    // A reference is read once and then reused by its occurrences. The returned reference stays
    // valid when further entries are added, as an unordered_map does not move its elements.
    auto found = _References.find(occurrence.reference.id);
    if (found != _References.end()) return found->second;
    ReferenceFacts& facts = _References[occurrence.reference.id];
    ZEMRawCollPV instances, repInstances;
    static_cast<void>(_Parser.GetInstancesFromReference3D(occurrence.reference.id, &instances));
    for (int i = 1; i <= instances.Size(); ++i) facts.instances += instances[i] ? 1 : 0;
    static_cast<void>(_Parser.GetRepInstancesFromReference3D(occurrence.referenceElement, &repInstances));
    for (int i = 1; i <= repInstances.Size(); ++i) facts.repInstances += repInstances[i] ? 1 : 0;
    facts.extras = Text(EntityExtras(_Parser, occurrence.referenceElement));
    ZEMLightXmlElementItf* properties = GraphicPropertiesOf(_Parser, occurrence.referenceElement);
    facts.dressing = ReadDressingOf(_Parser, properties);
    facts.hiddenByDocument = HiddenBy(properties);
    return facts;
  }

  bool HiddenBy(ZEMLightXmlElementItf* properties) {
    if (!properties) return false;
    unsigned char visible = 1, selectable = 1;
    return _Parser.GetBehaviourAttributes(properties, visible, selectable) == S_OK && visible == 0;
  }

  // Writes the node of the occurrence on top of the path, and its groups.
  void Close() {
    // Taken off the path first, so that back() below is the parent, which then receives this
    // node's index.
    Pending top = std::move(_Pending.back());
    _Pending.pop_back();
    for (auto& [mesh, group] : top.groups) top.children.push_back(WriteGroup(mesh, group));
    if (!top.children.empty()) {
      top.node += ",\"children\":[";
      for (size_t i = 0; i < top.children.size(); ++i) top.node += (i ? "," : "") + std::to_string(top.children[i]);
      top.node += "]";
    }
    top.node += "}";
    int index = _Writer.AddNodeText(top.node);
    // The library numbers a reference's InstanceReps after its Instance3D children. If occurrence
    // 2 has children 3 and 4 and its reference has 3 InstanceReps, the counter goes from 4 to 7
    // and the next occurrence is 8. Without this step view properties would land on the wrong
    // occurrences.
    _Counter += top.repsAfter;
    if (!_Pending.empty())
      _Pending.back().children.push_back(index);
    else
      _TopNodes.push_back(index);
  }

  int WriteGroup(int mesh, Group& group) {
    // A single placement gains nothing from instancing, so the ordinary node prepared for it is
    // written.
    if (group.extras.size() == 1) return _Writer.AddNodeText(group.first);
    // Occurrences of one assembly place their parts alike: their accessors are shared.
    std::vector<float> placements = group.translations;
    placements.insert(placements.end(), group.rotations.begin(), group.rotations.end());
    placements.insert(placements.end(), group.scales.begin(), group.scales.end());
    auto known = _InstanceAccessors.find(placements);
    if (known == _InstanceAccessors.end()) {
      Json written = {{"TRANSLATION", _Writer.AddInstanceVectors(group.translations, 3)},
                      {"ROTATION", _Writer.AddInstanceVectors(group.rotations, 4)},
                      {"SCALE", _Writer.AddInstanceVectors(group.scales, 3)}};
      known = _InstanceAccessors.emplace(std::move(placements), written).first;
    }
    const Json& attributes = known->second;
    _Writer.UseExtension("EXT_mesh_gpu_instancing", false);
    ++_Result.instancedNodes;
    Json node = {{"name", group.referenceName},
                 {"mesh", mesh},
                 {"extensions", {{"EXT_mesh_gpu_instancing", {{"attributes", attributes}}}}},
                 {"extras", {{"kovex", {{"instances", "\x01"}}}}}};
    // The placements' extras are kept as text; they go in where the marker stands.
    std::string text = node.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string list = "[";
    for (size_t i = 0; i < group.extras.size(); ++i) list += (i ? "," : "") + group.extras[i];
    list += "]";
    size_t marker = text.find("\"\\u0001\"");
    if (marker != std::string::npos) text.replace(marker, 8, list);
    // The swap releases the memory at once; clear() would keep the capacity.
    std::vector<std::string>().swap(group.extras);
    return _Writer.AddNodeText(text);
  }

  void Visit(const KovexOccurrence& occurrence) {
    // Without an instance there is nothing to number, place or name; the root reference gets its
    // node in WriteRoot.
    if (!occurrence.instanceElement) return;
    // The path up to this occurrence's parent: the nodes of finished subtrees are written.
    size_t depth = static_cast<size_t>(occurrence.depth - 1);
    while (_Pending.size() > depth) Close();
    // Taken only after the finished subtrees are closed, because Close moves the counter on. This
    // number is what the view's properties refer to.
    int number = ++_Counter;
    ++_Result.occurrences;
    if (occurrence.cycle) ++_Result.cycles;

    Pending pending;
    pending.instanceId = occurrence.instance.id;
    // After the closing above, the top of the path is this occurrence's parent. The pointer must
    // not be used once _Pending grows.
    const Pending* parent = _Pending.empty() ? nullptr : &_Pending.back();
    pending.viewDressing = parent ? parent->viewDressing : Dressing();
    pending.hiddenBy = parent ? parent->hiddenBy : nullptr;

    ZEMLightXmlElementItf* instanceProperties = GraphicPropertiesOf(_Parser, occurrence.instanceElement);
    // The first reason found is kept: an inherited one, then the instance's, then the reference's,
    // then the view's. Nothing below clears it, so a descendant of a hidden occurrence stays
    // hidden even where the view calls it visible.
    if (!pending.hiddenBy && HiddenBy(instanceProperties)) pending.hiddenBy = "document";
    ReferenceFacts* facts = occurrence.referenceElement ? &FactsOf(occurrence) : nullptr;
    if (!pending.hiddenBy && facts && facts->hiddenByDocument) pending.hiddenBy = "document";

    const ViewEffect* effect = nullptr;
    if (auto found = _Effects.find(number); found != _Effects.end()) effect = found->second;
    // The view's colour for this occurrence lies over the one inherited from above, so an alpha
    // given here keeps an ancestor's colour.
    if (effect && effect->dressing.present) pending.viewDressing = Overlay(effect->dressing, pending.viewDressing);
    if (effect && effect->hasVisibility && !pending.hiddenBy && effect->hidden) pending.hiddenBy = "view";

    // Placement: the view's, else the instance's.
    double m[12];
    bool placed = false;
    if (effect && effect->hasMatrix) {
      std::copy(effect->matrix, effect->matrix + 12, m);
      placed = true;
    } else {
      // A matrix that is missing or not finite counts as no placement, and the node then sits at
      // its parent's origin.
      placed = KovexReadInstanceMatrix(_Parser, occurrence.instanceElement, m) && AllFinite(m, 12);
    }
    // glTF takes a missing matrix as the identity, so leaving it out only saves space.
    if (placed && IsIdentity(m)) placed = false;

    // The node is written as text: at a million occurrences building JSON
    // objects would cost more than everything else.
    int mesh = -1;
    std::string kovex = "{\"occurrence\":" + std::to_string(number) + ",\"path\":[";
    // The path lists the instance identifiers from the top level down to this one and so names the
    // occurrence where the same instance is reached several ways.
    for (const Pending& above : _Pending) kovex += std::to_string(above.instanceId) + ",";
    kovex += std::to_string(occurrence.instance.id) + "],\"instance\":";
    kovex += Text(EntityExtras(_Parser, occurrence.instanceElement));
    if (facts) {
      // The view has the last word, then the instance, then the reference. For example, a view
      // giving alpha 0.5 over an instance's blue yields blue at 0.5.
      Dressing dressing = Overlay(pending.viewDressing,
                                  Overlay(ReadDressingOf(_Parser, instanceProperties), facts->dressing));
      mesh = _Meshes.MeshOf(occurrence.referenceElement, occurrence.reference.id, dressing);
      // Filled on first use, after MeshOf has read the geometry and the triangle counts exist. A
      // reference without representations gives "[]", which is not empty, so this happens once.
      if (facts->representations.empty()) {
        Json representations = Json::array();
        for (const auto& rep : _Meshes.RepresentationsOf(occurrence.referenceElement, occurrence.reference.id))
          representations.push_back({{"id", rep.id}, {"triangles", rep.triangles}});
        facts->representations = Text(representations);
      }
      kovex += ",\"reference\":" + facts->extras + ",\"representations\":" + facts->representations;
      bool expanded = !occurrence.cycle;
      // The InstanceReps take numbers here only if the reference is expanded and has Instance3D
      // children; a leaf or a cut cycle adds none.
      pending.repsAfter = expanded && facts->instances > 0 ? facts->repInstances : 0;
    } else if (occurrence.target == KovexOccurrence::Target::External) {
      kovex += ",\"external\":" + Text(Json{{"file", occurrence.externalFile}, {"id", occurrence.externalId}});
    }
    if (occurrence.cycle) kovex += ",\"cycle\":true";
    if (pending.hiddenBy) {
      kovex += ",\"hidden\":true,\"hiddenBy\":\"" + std::string(pending.hiddenBy) + "\"";
      // The mesh is built for hidden occurrences too and named in the extras, so a reader can show
      // it although the node itself does not refer to it.
      if (mesh >= 0) kovex += ",\"mesh\":" + std::to_string(mesh);
      ++_Result.hidden;
    }
    unsigned char visible = 1, selectable = 1;
    if (instanceProperties && _Parser.GetBehaviourAttributes(instanceProperties, visible, selectable) == S_OK &&
        !selectable)
      kovex += ",\"selectable\":false";

    std::string node = "{";
    if (!occurrence.instance.name.empty()) node += "\"name\":" + Text(Json(occurrence.instance.name)) + ",";
    double columns[16];
    if (placed) {
      Columns(m, columns);
      node += "\"matrix\":[";
      for (int i = 0; i < 16; ++i) node += (i ? "," : "") + KovexNumberText(columns[i]);
      node += "],";
    }
    if (mesh >= 0 && !pending.hiddenBy) node += "\"mesh\":" + std::to_string(mesh) + ",";
    // The two braces close kovex and extras; the node's own stays open for Close or for
    // group.first to add.
    node += "\"extras\":{\"kovex\":" + kovex + "}}";

    // A leaf placement joins its siblings of the same mesh when instancing.
    bool leaf = !facts || occurrence.cycle || facts->instances == 0;
    float t[3], r[4], s[3];
    // A placement that shears cannot be given as translation, rotation and scale, so it falls
    // through to an ordinary node with its matrix. Hidden leaves do too, since a group draws all
    // its members.
    if (_Options.instancing && leaf && mesh >= 0 && !pending.hiddenBy && Decompose(placed ? m : kIdentity, t, r, s)) {
      Group& group = (_Pending.empty() ? _TopGroups : _Pending.back().groups)[mesh];
      // The complete node of the first member is kept, because only WriteGroup knows whether a
      // second one follows.
      if (group.extras.empty()) {
        group.first = node + "}";
        group.referenceName = occurrence.reference.name;
      }
      // The instance's name goes into the extras, as the members of a group have no node of their
      // own to carry it.
      group.extras.push_back(kovex + ",\"name\":" + Text(Json(occurrence.instance.name)) + "}");
      group.translations.insert(group.translations.end(), t, t + 3);
      group.rotations.insert(group.rotations.end(), r, r + 4);
      group.scales.insert(group.scales.end(), s, s + 3);
      _Counter += pending.repsAfter;
      return;
    }
    pending.node = std::move(node);
    _Pending.push_back(std::move(pending));
  }

  // The root node: the unit and axis change, the top occurrences, the views' cameras, the lights.
  void WriteRoot(ZEMLightXmlElementItf* root, const KovexEntity& rootEntity) {
    std::vector<int> children = _TopNodes;
    const double s = _Options.unitScale;
    Json views = Json::array();
    for (size_t i = 0; i < _Views.size(); ++i) {
      // A view without a usable camera gives -1, and that is what its cameraNode says; the view is
      // listed with its properties all the same.
      int cameraNode = WriteCamera(_Views[i]);
      if (cameraNode >= 0) children.push_back(cameraNode);
      Json view = {{"index", i}, {"name", _Views[i].name}, {"description", _Views[i].description},
                   {"default", _Views[i].number == 0}, {"cameraNode", cameraNode}};
      Json properties = Json::array();
      for (const auto& [occurrence, effect] : _Views[i].properties) properties.push_back(PropertyJson(occurrence, effect));
      view["properties"] = properties;
      views.push_back(view);
    }
    Json lights = Json::array();
    for (const SessionLight& light : _Session.lights) {
      Json item = {{"kind", light.kind == ZEMDirectionalLight ? "directional"
                            : light.kind == ZEMPointLight     ? "point"
                                                              : "ambient"},
                   {"color", {KovexFloatValue(light.color[0]), KovexFloatValue(light.color[1]),
                              KovexFloatValue(light.color[2])}},
                   {"intensity", KovexFloatValue(light.intensity)}};
      // Ambient light has no counterpart among the punctual lights, so it gets node -1 and is
      // recorded in the extras only.
      int node = WriteLight(light);
      item["node"] = node;
      if (node >= 0) children.push_back(node);
      lights.push_back(item);
    }

    Json sceneKovex;
    if (_Session.present) {
      // An empty object means the session section sets no background; null below means there is no
      // such section.
      Json background = Json::object();
      if (_Session.hasBackground)
        background["color"] = {KovexFloatValue(_Session.background[0]), KovexFloatValue(_Session.background[1]),
                               KovexFloatValue(_Session.background[2])};
      if (_Session.hasGraduated) background["graduated"] = _Session.graduated;
      sceneKovex["background"] = background;
      if (!_Session.projection.empty()) sceneKovex["projection"] = _Session.projection;
    } else {
      sceneKovex["background"] = nullptr;
    }
    sceneKovex["lights"] = lights;
    sceneKovex["views"] = views;
    sceneKovex["appliedView"] = _Applied;

    Json rootNode;
    rootNode["name"] = rootEntity.name;
    // Document frame to glTF's: scaled to metres, +Z turned to +Y.
    std::vector<double> matrix = _Options.yUp ? std::vector<double>{s, 0, 0, 0, 0, 0, -s, 0, 0, s, 0, 0, 0, 0, 0, 1}
                                              : std::vector<double>{s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
    // Only the identity is left out, that is z up with a scale of 1. Turning to y up maps the
    // document's (x, y, z) to (x, z, -y): 1000, 2000, 3000 in millimetres becomes 1, 3, -2 in
    // metres.
    if (_Options.yUp || s != 1.0) rootNode["matrix"] = matrix;
    // Representations attached to the root reference itself have no occurrence node, so their mesh
    // hangs on the root node and takes the same matrix.
    int rootMesh = _Meshes.MeshOf(root, rootEntity.id,
                                  ReadDressingOf(_Parser, GraphicPropertiesOf(_Parser, root)));
    if (rootMesh >= 0) {
      rootNode["mesh"] = rootMesh;
      _Result.rootNode = true;
    }
    if (!children.empty()) rootNode["children"] = children;
    Json reference = {{"id", rootEntity.id}, {"name", rootEntity.name}};
    Json rootKovex = {{"root", true}, {"reference", reference}};
    rootKovex["unit"] = _Options.unitName.empty() ? Json() : Json(_Options.unitName);
    rootKovex["unitScale"] = s;
    rootKovex["up"] = _Options.yUp ? "y" : "z";
    Json rootExtras = EntityExtras(_Parser, root);
    rootKovex["attributes"] = rootExtras["attributes"];
    if (rootExtras.contains("description")) rootKovex["description"] = rootExtras["description"];
    rootNode["extras"] = {{"kovex", rootKovex}};
    int rootIndex = _Writer.AddNode(rootNode);
    _Writer.SetScene(rootIndex, {{"kovex", sceneKovex}});
    _Writer.SetAssetExtras({{"occurrences", _Result.occurrences}});
  }

  int WriteCamera(const ViewRecord& view) {
    const ViewCamera& c = view.camera;
    const double s = _Options.unitScale;
    // All refusals below come before AddCamera, so a rejected view leaves no unused camera in the
    // file.
    if (!c.decoded) return -1;
    double zNear = c.nearPlane * s, zFar = c.farPlane * s;
    Json camera;
    if (!view.name.empty()) camera["name"] = view.name;
    if (c.kind == ZEM_S_PERSPECTIVE_VIEWPOINT) {
      double yfov = c.last * 3.14159265358979323846 / 180.0;
      // glTF needs a positive near plane and a far plane beyond it for perspective. The negated
      // comparisons reject NaN as well. An opening of 45 degrees gives 0.785 radians; 0 and 180
      // are refused.
      if (!(yfov > 0 && yfov < 3.14159265358979323846) || !(zNear > 0) || !(zFar > zNear)) return -1;
      camera["type"] = "perspective";
      camera["perspective"] = {{"yfov", yfov}, {"znear", zNear}, {"zfar", zFar}};
    } else {
      // glTF wants half the height, in metres: 200 mm gives 200 / 2 * 0.001 = 0.1. The near plane
      // may be 0 here, unlike in a perspective camera.
      double ymag = c.last / 2 * s;
      if (!(ymag > 0) || !(zNear >= 0) || !(zFar > zNear) || !std::isfinite(zFar)) return -1;
      camera["type"] = "orthographic";
      camera["orthographic"] = {{"xmag", ymag}, {"ymag", ymag}, {"znear", zNear}, {"zfar", zFar}};
    }
    // glTF cameras look along their -Z with +Y up.
    double z[3] = {-c.sight[0], -c.sight[1], -c.sight[2]};
    if (!c.hasSight || !Normalise(z)) return -1;
    double x[3], y[3];
    double upFromRight[3];
    const double* hint = nullptr;
    // The up vector is preferred. Otherwise z cross right gives the up that belongs to that right,
    // and with neither CompleteFrame picks a perpendicular itself.
    if (c.hasUp) {
      hint = c.up;
    } else if (c.hasRight) {
      CrossInto(z, c.right, upFromRight);
      hint = upFromRight;
    }
    CompleteFrame(z, hint, x, y);
    int index = _Writer.AddCamera(camera);
    ++_Result.cameras;
    Json node = {{"name", view.name.empty() ? "view camera" : view.name}, {"camera", index}};
    PutFrame(x, y, z, c.position, s, node);
    return _Writer.AddNode(node);
  }

  int WriteLight(const SessionLight& light) {
    if (light.kind != ZEMDirectionalLight && light.kind != ZEMPointLight) return -1;
    // Colours are clamped and made linear as for materials. An intensity that is negative or not
    // finite becomes 1, so the light still shines.
    Json gltfLight = {{"type", light.kind == ZEMDirectionalLight ? "directional" : "point"},
                      {"color", {Linear(Unit(light.color[0])), Linear(Unit(light.color[1])),
                                 Linear(Unit(light.color[2]))}},
                      {"intensity", std::isfinite(light.intensity) && light.intensity >= 0
                                        ? KovexFloatValue(light.intensity)
                                        : 1.0}};
    double origin[3] = {0, 0, 0};
    double z[3] = {0, 0, 1};
    if (light.kind == ZEMDirectionalLight) {
      // A directional light shines along its node's -Z.
      double direction[3] = {-light.direction[0], -light.direction[1], -light.direction[2]};
      // A direction without length leaves z at (0,0,1), and the light then shines along the
      // document's -Z.
      if (Normalise(direction))
        for (int i = 0; i < 3; ++i) z[i] = direction[i];
    } else {
      for (int i = 0; i < 3; ++i) origin[i] = std::isfinite(light.position[i]) ? light.position[i] : 0;
    }
    double x[3], y[3];
    const double up[3] = {0, 0, 1};
    // When the light shines straight up or down this hint lies along z, and CompleteFrame falls
    // back to +Y.
    CompleteFrame(z, up, x, y);
    int index = _Writer.AddLight(gltfLight);
    ++_Result.lights;
    std::string name = light.kind == ZEMDirectionalLight ? "directional light" : "point light";
    Json node = {{"name", name}};
    // Through the inverse scale the light's node has no net scaling under the root, while its
    // position is still converted.
    PutFrame(x, y, z, origin, _Options.unitScale, node);
    node["extensions"] = {{"KHR_lights_punctual", {{"light", index}}}};
    return _Writer.AddNode(node);
  }

  static constexpr double kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

  ZEMKovexParser& _Parser;
  const KovexExportOptions& _Options;
  KovexGltfWriter& _Writer;
  KovexExportResult& _Result;
  MeshBuilder _Meshes;
  std::vector<ViewRecord> _Views;
  Session _Session;
  // The index in _Views of the applied view; -1 if the document has no default view or applying it
  // was switched off. It is exported as "appliedView".
  int _Applied = -1;
  std::unordered_map<int, const ViewEffect*> _Effects;
  std::unordered_map<int, ReferenceFacts> _References;
  // The open path from the top level down; entry i is the ancestor at depth i + 1.
  std::vector<Pending> _Pending;
  std::vector<int> _TopNodes;
  std::map<int, Group> _TopGroups;
  // Keyed by the placement values themselves, so assemblies that place their parts alike reuse
  // accessors even when their meshes differ.
  std::map<std::vector<float>, Json> _InstanceAccessors;
  long long _Counter = 1;  // the first occurrence is number 2, as the library numbers them
};

bool ValidOptions(const KovexExportOptions& options, KovexExportResult& result) {
  if (options.maxDepth < 1 || options.maxOccurrences < 1) {
    result.error = "the budgets must be positive";
    return false;
  }
  // The negated comparison also refuses NaN. A scale of 0 has to be stopped here because PutFrame
  // divides by it.
  if (!(options.unitScale > 0) || !std::isfinite(options.unitScale)) {
    result.error = "the unit scale must be a positive number";
    return false;
  }
  return true;
}

bool Build(ZEMKovexParser& parser, const KovexExportOptions& options, const std::string& scratch,
           KovexGltfWriter& writer, KovexExportResult& result) {
  // Clears what an earlier export left in the result, so callers must set their own error fields
  // after this call.
  result = KovexExportResult();
  if (!ValidOptions(options, result)) return false;
  std::string error;
  if (!writer.Open(scratch, options.compress, error)) {
    result.error = "no scratch file: " + error;
    return false;
  }
  Export exporting(parser, options, writer, result);
  if (!exporting.Run()) return false;
  // The calls that add nodes and accessors are not checked one by one during the walk; a failed
  // write shows up here.
  if (!writer.Good()) {
    result.error = "the scratch files could not be written";
    return false;
  }
  return true;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

double KovexUnitScale(const std::string& unit) {
  static const std::pair<const char*, double> kUnits[] = {
      {"mm", 0.001}, {"cm", 0.01}, {"dm", 0.1}, {"m", 1.0}, {"km", 1000.0}, {"in", 0.0254}, {"ft", 0.3048}};
  for (const auto& [word, metres] : kUnits)
    if (unit == word) return metres;
  // 0 is no valid scale, so ValidOptions refuses it if a caller passes an unknown unit straight
  // through.
  return 0;
}

bool KovexExportGlb(ZEMKovexParser& parser, const KovexExportOptions& options, std::ostream& out,
                    KovexExportResult& result) {
  KovexGltfWriter writer;
  if (!Build(parser, options, options.scratchFolder, writer, result)) return false;
  // Build has already reset the result and counted the content; WriteGlb adds the byte count or an
  // error.
  std::string error;
  if (!writer.WriteGlb(out, result.bytes, error)) {
    result.error = error;
    return false;
  }
  return true;
}

bool KovexExportFile(ZEMKovexParser& parser, const KovexExportOptions& options, const std::string& path,
                     KovexExportResult& result) {
  if (path == "-") {
    KovexGltfWriter writer;
    if (!Build(parser, options, options.scratchFolder, writer, result)) return false;
    std::string error;
    if (!writer.WriteGlb(std::cout, result.bytes, error)) {
      result.error = error;
      return false;
    }
    return true;
  }
  // Scratch files beside the target, unless it is a device or a pipe (/dev/null).
  struct stat existing;
  // A target that does not exist yet makes stat fail and counts as an ordinary file, so its
  // scratch files go to its folder.
  bool special = stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
  std::string scratch = !options.scratchFolder.empty() ? options.scratchFolder : special ? "" : KovexFolderOf(path);
  // The target's temporary file first: a folder that cannot be written fails before any work.
  std::string error;
  KovexAtomicFile file;
  if (!file.Open(path, error)) {
    // Build has not run at this point, so the result is reset here before the error is entered.
    result = KovexExportResult();
    result.errorFile = path;
    result.error = error;
    return false;
  }
  KovexGltfWriter writer;
  if (!Build(parser, options, scratch, writer, result)) return false;
  if (EndsWith(path, ".gltf")) {
    // The five characters of ".gltf" are replaced: out/product.gltf gives out/product.bin. The
    // document refers to it by its bare name, because the two files lie in one folder.
    std::string binPath = path.substr(0, path.size() - 5) + ".bin";
    size_t slash = binPath.find_last_of('/');
    std::string binName = slash == std::string::npos ? binPath : binPath.substr(slash + 1);
    KovexAtomicFile bin;
    if (!bin.Open(binPath, error)) {
      result.errorFile = binPath;
      result.error = error;
      return false;
    }
    if (!writer.WriteGltf(file.Stream(), bin.Stream(), binName, result.bytes, error)) {
      result.errorFile = path;
      result.error = error;
      return false;
    }
    // The binary part is put in place before the .gltf that refers to it, so a failure here leaves
    // the target's former .gltf untouched. With no binary data, no .bin is published.
    if (writer.GetBinarySize() == 0) {
      bin.Abandon();
    } else if (!bin.Commit(error)) {
      result.errorFile = binPath;
      result.error = error;
      return false;
    }
  } else if (!writer.WriteGlb(file.Stream(), result.bytes, error)) {
    result.errorFile = path;
    result.error = error;
    return false;
  }
  // Last step for both forms: the target gets its new content only after everything before it has
  // succeeded.
  if (!file.Commit(error)) {
    result.errorFile = path;
    result.error = error;
    return false;
  }
  return true;
}
