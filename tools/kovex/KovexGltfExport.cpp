// The glTF export of an opened document: one node per occurrence with its
// placement, one mesh per reference and colouring, built from the Lumo
// blocks of the representations its InstanceReps name.
#include "KovexGltfExport.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "KovexGltfWriter.h"
#include "KovexOccurrenceWalk.h"
#include "KovexStatusText.h"
#include "ZEMGraphicMaterial.h"
#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMReadLumo.h"

namespace {

// A colouring from the document's graphic properties; a component below 0 is not given.
struct Dressing {
  bool present = false;
  double rgba[4] = {-1, -1, -1, -1};
  float roughness = 0.5f;
};

// A colour component or coefficient kept within 0 to 1; one that is not a number counts as 1.
float Unit(double value) {
  if (!std::isfinite(value)) return 1.0f;
  return static_cast<float>(value < 0 ? 0 : value > 1 ? 1 : value);
}

// The colour of a material element the document names by identifier.
bool MaterialColour(ZEMKovexParser& parser, ZEMLightXmlElementItf* dressing, Dressing& out) {
  unsigned int id = 0;
  if (dressing->GetValue().ConvertToNum(&id, "%u") <= 0) return false;
  ZEMLightXmlElementItf* element = nullptr;
  if (parser.GetGraphicMaterialNode(id, &element) != 13 || !element) return false;
  ZEMGraphicMaterial* material = nullptr;
  if (FAILED(ZEMKovexLightTranslatorServices::TranslateKovexBasicMaterial(element, &material)) || !material)
    return false;
  material->GetColor(out.rgba[0], out.rgba[1], out.rgba[2], out.rgba[3]);
  out.rgba[3] *= 1.0 - material->GetTransparency();
  out.roughness = Unit(1.0 - material->GetShininess());
  material->Release();
  return true;
}

// The surface colour or basic material the document gives the element, if any.
Dressing ReadDressing(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  Dressing out;
  ZEMLightXmlElementItf* properties = nullptr;
  if (!element || parser.GetGraphicPropertiesNode(element, &properties) != S_OK || !properties) return out;
  ZEMLightXmlElementItf* dressing = nullptr;
  HRESULT kind = parser.GetSurfaceAttributesElement(properties, &dressing);
  if (!dressing) return out;
  if (kind == ZEM_S_COLOR) {
    HRESULT status = parser.GetColor(dressing, out.rgba[0], out.rgba[1], out.rgba[2], out.rgba[3]);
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

// The instance's dressing over its reference's: what the instance does not give, the reference does.
Dressing Overlay(const Dressing& over, const Dressing& under) {
  if (!over.present) return under;
  if (!under.present) return over;
  Dressing out = under;
  bool wholeColour = over.rgba[0] >= 0 && over.rgba[1] >= 0 && over.rgba[2] >= 0;
  for (int i = 0; wholeColour && i < 3; ++i) out.rgba[i] = over.rgba[i];
  if (wholeColour) out.roughness = over.roughness;
  if (over.rgba[3] >= 0) out.rgba[3] = over.rgba[3];
  return out;
}

bool Finite(const std::vector<float>& values) {
  for (float value : values)
    if (!std::isfinite(value)) return false;
  return true;
}

class GltfExport {
 public:
  GltfExport(ZEMKovexParser& parser, KovexGltfWriter& writer) : _Parser(parser), _Writer(writer) {}

  // The mesh of a reference under the dressing of its occurrence; -1 when it has no geometry.
  int MeshOf(ZEMLightXmlElementItf* reference, const Dressing& dressing) {
    int referenceId = -1;
    _Parser.GetEntityLocalID(reference, referenceId);
    auto key = std::make_tuple(referenceId, dressing.present, dressing.rgba[0], dressing.rgba[1], dressing.rgba[2],
                               dressing.rgba[3], dressing.roughness);
    auto found = _Meshes.find(key);
    if (found != _Meshes.end()) return found->second;
    std::vector<KovexGltfWriter::Primitive> primitives;
    for (const Piece& piece : PiecesOf(reference)) {
      KovexGltfWriter::Primitive primitive = piece.primitive;
      primitive.material = dressing.present ? MaterialIndex(dressing, piece.colour) : MaterialIndex(piece.colour);
      primitives.push_back(primitive);
    }
    int mesh = primitives.empty() ? -1 : _Writer.AddMesh(KovexDescribeEntity(_Parser, reference).name, primitives);
    _Meshes[key] = mesh;
    return mesh;
  }

  const std::vector<KovexExportSkipped>& SkippedRepresentations() const { return _Skipped; }

 private:
  // A face of a representation, written once, with the colour the representation gives it.
  struct Piece {
    KovexGltfWriter::Primitive primitive;
    KovexGltfWriter::Material colour;
  };

  // The faces of every representation the reference's InstanceReps name.
  std::vector<Piece> PiecesOf(ZEMLightXmlElementItf* reference) {
    std::vector<Piece> pieces;
    ZEMRawCollPV repInstances;
    _Parser.GetRepInstancesFromReference3D(reference, &repInstances);
    for (int i = 1; i <= repInstances.Size(); ++i) {
      ZEMLightXmlElementItf* referenceRep = nullptr;
      ZEMUnicodeString file;
      int externalId = -1;
      auto* instanceRep = static_cast<ZEMLightXmlElementItf*>(repInstances[i]);
      if (!instanceRep ||
          FAILED(_Parser.GetReferenceRepFromInstanceRep(instanceRep, &referenceRep, file, externalId)) ||
          !referenceRep)
        continue;
      const std::vector<Piece>& rep = PiecesOfRep(referenceRep);
      pieces.insert(pieces.end(), rep.begin(), rep.end());
    }
    return pieces;
  }

  const std::vector<Piece>& PiecesOfRep(ZEMLightXmlElementItf* referenceRep) {
    int id = -1;
    _Parser.GetEntityLocalID(referenceRep, id);
    auto found = _Reps.find(id);
    if (found != _Reps.end()) return found->second;
    std::vector<Piece>& pieces = _Reps[id];
    char* buffer = nullptr;
    unsigned int length = 0;
    ZEMUnicodeString docType;
    HRESULT status = _Parser.GetGeometricRepresentationBuffer(referenceRep, &buffer, length, docType);
    std::unique_ptr<char, decltype(&std::free)> owned(buffer, &std::free);
    if (status != S_OK) {
      std::string detail = KovexFailureDetail(_Parser);
      _Skipped.push_back({id, KovexStatusCause(status, detail)});
      return pieces;
    }
    ZEMLumoScene scene;
    if (ZEMReadLumo(buffer, length, scene) != S_OK) {
      _Skipped.push_back({id, docType.IsEmpty() ? "not a Lumo block" : "not a Lumo block: " + docType.Utf8()});
      return pieces;
    }
    AddScene(scene, id, pieces);
    return pieces;
  }

  void AddScene(const ZEMLumoScene& scene, int repId, std::vector<Piece>& pieces) {
    for (const ZEMLumoNode& node : scene.Nodes) {
      if (node.Attribute.Hidden) continue;
      for (const ZEMLumoMesh& mesh : node.Meshes) {
        if (mesh.GetVertexCount() == 0 || !Finite(mesh.Positions)) {
          if (mesh.GetVertexCount() != 0) _Skipped.push_back({repId, "mesh with positions that are not numbers"});
          continue;
        }
        int positions = -1, normals = -1;
        for (const ZEMLumoFace& face : mesh.Faces) {
          if (face.Attribute.Hidden || face.Triangles.empty()) continue;
          if (positions < 0) {
            positions = _Writer.AddPositions(mesh.Positions);
            bool withNormals = mesh.Normals.size() == mesh.Positions.size() && Finite(mesh.Normals);
            normals = withNormals ? _Writer.AddNormals(mesh.Normals) : -1;
          }
          Piece piece;
          piece.colour = FaceColour(scene, node, face);
          piece.primitive.positions = positions;
          piece.primitive.normals = normals;
          piece.primitive.indices = _Writer.AddIndices(face.Triangles);
          pieces.push_back(piece);
        }
      }
    }
  }

  // The face's material or colour, else its node's, else a neutral grey.
  static KovexGltfWriter::Material FaceColour(const ZEMLumoScene& scene, const ZEMLumoNode& node,
                                              const ZEMLumoFace& face) {
    KovexGltfWriter::Material colour;
    auto fromMaterial = [&](uint32_t index) {
      if (index >= scene.Materials.size()) return false;
      const ZEMLumoMaterial& material = scene.Materials[index];
      colour.name = material.Name;
      for (int i = 0; i < 4; ++i) colour.color[i] = Unit(material.Color[i]);
      colour.color[3] = Unit(colour.color[3] * (1.0 - material.Transparency));
      colour.roughness = Unit(1.0 - material.Shininess);
      return true;
    };
    auto fromAttribute = [&](const ZEMLumoAttribute& attribute) {
      if (!attribute.HasColor) return false;
      for (int i = 0; i < 4; ++i) colour.color[i] = attribute.Color[i] / 255.0f;
      return true;
    };
    if (fromMaterial(face.Material) || fromAttribute(face.Attribute) || fromMaterial(node.Material)) return colour;
    fromAttribute(node.Attribute);
    return colour;
  }

  int MaterialIndex(const KovexGltfWriter::Material& material) {
    auto key = std::make_tuple(material.name, material.color[0], material.color[1], material.color[2],
                               material.color[3], material.roughness);
    auto found = _MaterialIndexes.find(key);
    if (found != _MaterialIndexes.end()) return found->second;
    int index = _Writer.AddMaterial(material);
    _MaterialIndexes[key] = index;
    return index;
  }

  // The document's dressing over the representation's colour: components it
  // does not give (an alpha-only colour) stay the representation's.
  int MaterialIndex(const Dressing& dressing, const KovexGltfWriter::Material& under) {
    KovexGltfWriter::Material material = under;
    if (dressing.rgba[0] >= 0 && dressing.rgba[1] >= 0 && dressing.rgba[2] >= 0) {
      material.name.clear();
      material.roughness = dressing.roughness;
      for (int i = 0; i < 3; ++i) material.color[i] = Unit(dressing.rgba[i]);
    }
    if (dressing.rgba[3] >= 0) material.color[3] = Unit(dressing.rgba[3]);
    return MaterialIndex(material);
  }

  ZEMKovexParser& _Parser;
  KovexGltfWriter& _Writer;
  std::map<std::tuple<int, bool, double, double, double, double, float>, int> _Meshes;
  std::unordered_map<int, std::vector<Piece>> _Reps;
  std::map<std::tuple<std::string, float, float, float, float, float>, int> _MaterialIndexes;
  std::vector<KovexExportSkipped> _Skipped;
};

// The twelve numbers of a placement, the rotation column by column and then
// the translation, as glTF's column-major 4 by 4 matrix; false when it has
// none, when it does not read, or when it is the identity.
bool GltfMatrix(ZEMKovexParser& parser, ZEMLightXmlElementItf* instance, double out[16]) {
  double m[12];
  if (!KovexReadInstanceMatrix(parser, instance, m)) return false;
  const double identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  bool isIdentity = true;
  for (int i = 0; i < 12; ++i) {
    if (!std::isfinite(m[i])) return false;
    isIdentity = isIdentity && m[i] == identity[i];
  }
  if (isIdentity) return false;
  const double columns[16] = {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, m[9], m[10], m[11], 1};
  for (int i = 0; i < 16; ++i) out[i] = columns[i];
  return true;
}

}  // namespace

bool KovexExportGlb(ZEMKovexParser& parser, const KovexExportOptions& options, std::ostream& out,
                    KovexExportResult& result) {
  result = KovexExportResult();
  ZEMLightXmlElementItf* root = nullptr;
  if (parser.GetProductStructureRootReference(&root) != S_OK || !root) {
    result.error = "the document has no root reference";
    return false;
  }
  KovexGltfWriter writer;
  GltfExport gltf(parser, writer);
  // The root's own geometry, when it has some, hangs on one node of its own.
  int rootMesh = gltf.MeshOf(root, ReadDressing(parser, root));
  if (rootMesh >= 0) {
    writer.AddNode(KovexDescribeEntity(parser, root).name, nullptr, rootMesh, -1);
    result.rootNode = true;
  }
  std::vector<int> nodeOfOccurrence;
  KovexWalkLimits limits;
  limits.maxOccurrences = options.maxOccurrences;
  bool complete = KovexWalkOccurrences(parser, KovexDescribeEntity(parser, root).id, limits,
                                       [&](const KovexOccurrence& occurrence) {
    double matrix[16];
    bool placed = GltfMatrix(parser, occurrence.instanceElement, matrix);
    int mesh = -1;
    if (occurrence.referenceElement) {
      Dressing dressing = Overlay(ReadDressing(parser, occurrence.instanceElement),
                                  ReadDressing(parser, occurrence.referenceElement));
      mesh = gltf.MeshOf(occurrence.referenceElement, dressing);
    }
    int parent = occurrence.parent >= 0 ? nodeOfOccurrence[static_cast<size_t>(occurrence.parent)] : -1;
    nodeOfOccurrence.push_back(writer.AddNode(occurrence.instance.name, placed ? matrix : nullptr, mesh, parent));
    if (occurrence.cycle) ++result.cycles;
  });
  if (!complete) {
    result.error = "more than " + std::to_string(options.maxOccurrences) + " occurrences (--max-occurrences)";
    return false;
  }
  result.occurrences = static_cast<long long>(nodeOfOccurrence.size());
  result.nodes = static_cast<int>(nodeOfOccurrence.size()) + (result.rootNode ? 1 : 0);
  result.skipped = gltf.SkippedRepresentations();
  writer.SetAssetExtra("occurrences", result.occurrences);

  std::vector<uint8_t> glb = writer.Glb();
  if (glb.empty()) {
    result.error = "larger than a glTF binary file holds (4 GiB)";
    return false;
  }
  result.meshes = writer.GetMeshCount();
  result.materials = writer.GetMaterialCount();
  result.bytes = glb.size();
  out.write(reinterpret_cast<const char*>(glb.data()), static_cast<std::streamsize>(glb.size()));
  if (!out) {
    result.error = "the output could not be written";
    return false;
  }
  return true;
}
