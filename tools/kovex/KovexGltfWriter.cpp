// The glTF 2.0 binary container: a 12-byte header, a JSON chunk padded with
// spaces and a binary chunk padded with zeros, every length a multiple of 4.
#include "KovexGltfWriter.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

namespace {
constexpr uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr uint32_t kChunkJson = 0x4E4F534A;
constexpr uint32_t kChunkBin = 0x004E4942;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kFloat = 5126;
constexpr int kUnsignedInt = 5125;

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PadTo4(std::vector<uint8_t>& bytes, uint8_t pad) {
  while (bytes.size() % 4) bytes.push_back(pad);
}
}  // namespace

int KovexGltfWriter::AddMaterial(const Material& material) {
  _Materials.push_back(material);
  return static_cast<int>(_Materials.size()) - 1;
}

// Views start on a multiple of 4 bytes, as floats and 32-bit indices need.
int KovexGltfWriter::AddView(const void* bytes, size_t length, int target) {
  PadTo4(_Buffer, 0);
  View view;
  view.offset = _Buffer.size();
  view.length = length;
  view.target = target;
  const auto* from = static_cast<const uint8_t*>(bytes);
  _Buffer.insert(_Buffer.end(), from, from + length);
  _Views.push_back(view);
  return static_cast<int>(_Views.size()) - 1;
}

int KovexGltfWriter::AddVec3Accessor(const std::vector<float>& values, bool bounds) {
  Accessor accessor;
  accessor.view = AddView(values.data(), values.size() * sizeof(float), kArrayBuffer);
  accessor.componentType = kFloat;
  accessor.count = values.size() / 3;
  accessor.type = "VEC3";
  accessor.bounds = bounds;
  for (int axis = 0; bounds && axis < 3; ++axis) {
    accessor.min[axis] = accessor.max[axis] = values[static_cast<size_t>(axis)];
    for (size_t i = static_cast<size_t>(axis); i < values.size(); i += 3) {
      accessor.min[axis] = std::min(accessor.min[axis], values[i]);
      accessor.max[axis] = std::max(accessor.max[axis], values[i]);
    }
  }
  _Accessors.push_back(accessor);
  return static_cast<int>(_Accessors.size()) - 1;
}

int KovexGltfWriter::AddPositions(const std::vector<float>& positions) { return AddVec3Accessor(positions, true); }

int KovexGltfWriter::AddNormals(const std::vector<float>& normals) { return AddVec3Accessor(normals, false); }

int KovexGltfWriter::AddIndices(const std::vector<uint32_t>& indices) {
  Accessor accessor;
  accessor.view = AddView(indices.data(), indices.size() * sizeof(uint32_t), kElementArrayBuffer);
  accessor.componentType = kUnsignedInt;
  accessor.count = indices.size();
  accessor.type = "SCALAR";
  _Accessors.push_back(accessor);
  return static_cast<int>(_Accessors.size()) - 1;
}

int KovexGltfWriter::AddMesh(const std::string& name, const std::vector<Primitive>& primitives) {
  _Meshes.emplace_back(name, primitives);
  return static_cast<int>(_Meshes.size()) - 1;
}

int KovexGltfWriter::AddNode(const std::string& name, const double* matrix, int mesh, int parent) {
  Node node;
  node.name = name;
  node.hasMatrix = matrix != nullptr;
  if (matrix) std::copy(matrix, matrix + 16, node.matrix);
  node.mesh = mesh;
  _Nodes.push_back(node);
  int index = static_cast<int>(_Nodes.size()) - 1;
  if (parent >= 0 && parent < index)
    _Nodes[static_cast<size_t>(parent)].children.push_back(index);
  else
    _SceneNodes.push_back(index);
  return index;
}

void KovexGltfWriter::SetAssetExtra(const std::string& key, long long value) { _Extras.emplace_back(key, value); }

namespace {
using Json = nlohmann::ordered_json;

Json MaterialJson(const KovexGltfWriter::Material& material) {
  Json pbr;
  pbr["baseColorFactor"] = {material.color[0], material.color[1], material.color[2], material.color[3]};
  pbr["metallicFactor"] = 0.0;
  pbr["roughnessFactor"] = material.roughness;
  Json out;
  if (!material.name.empty()) out["name"] = material.name;
  out["pbrMetallicRoughness"] = pbr;
  if (material.color[3] < 1.0f) out["alphaMode"] = "BLEND";
  // Tessellations of solids are not always wound one way.
  out["doubleSided"] = true;
  return out;
}
}  // namespace

std::vector<uint8_t> KovexGltfWriter::Glb() const {
  Json gltf;
  Json asset = {{"version", "2.0"}, {"generator", "kovex export"}};
  if (!_Extras.empty()) {
    Json extras = Json::object();
    for (const auto& [key, value] : _Extras) extras[key] = value;
    asset["extras"] = extras;
  }
  gltf["asset"] = asset;
  gltf["scene"] = 0;
  gltf["scenes"] = Json::array({Json{{"nodes", _SceneNodes}}});

  Json nodes = Json::array();
  for (const Node& node : _Nodes) {
    Json item;
    if (!node.name.empty()) item["name"] = node.name;
    if (node.hasMatrix) item["matrix"] = std::vector<double>(node.matrix, node.matrix + 16);
    if (node.mesh >= 0) item["mesh"] = node.mesh;
    if (!node.children.empty()) item["children"] = node.children;
    nodes.push_back(item);
  }
  if (!nodes.empty()) gltf["nodes"] = nodes;

  Json meshes = Json::array();
  for (const auto& [name, primitives] : _Meshes) {
    Json list = Json::array();
    for (const Primitive& primitive : primitives) {
      Json attributes = {{"POSITION", primitive.positions}};
      if (primitive.normals >= 0) attributes["NORMAL"] = primitive.normals;
      Json item = {{"attributes", attributes}, {"indices", primitive.indices}, {"mode", 4}};
      if (primitive.material >= 0) item["material"] = primitive.material;
      list.push_back(item);
    }
    Json mesh;
    if (!name.empty()) mesh["name"] = name;
    mesh["primitives"] = list;
    meshes.push_back(mesh);
  }
  if (!meshes.empty()) gltf["meshes"] = meshes;

  Json materials = Json::array();
  for (const Material& material : _Materials) materials.push_back(MaterialJson(material));
  if (!materials.empty()) gltf["materials"] = materials;

  Json accessors = Json::array();
  for (const Accessor& accessor : _Accessors) {
    Json item = {{"bufferView", accessor.view},
                 {"componentType", accessor.componentType},
                 {"count", accessor.count},
                 {"type", accessor.type}};
    if (accessor.bounds) {
      item["min"] = {accessor.min[0], accessor.min[1], accessor.min[2]};
      item["max"] = {accessor.max[0], accessor.max[1], accessor.max[2]};
    }
    accessors.push_back(item);
  }
  if (!accessors.empty()) gltf["accessors"] = accessors;

  Json views = Json::array();
  for (const View& view : _Views)
    views.push_back({{"buffer", 0}, {"byteOffset", view.offset}, {"byteLength", view.length}, {"target", view.target}});
  std::vector<uint8_t> bin = _Buffer;
  PadTo4(bin, 0);
  if (!views.empty()) {
    gltf["bufferViews"] = views;
    gltf["buffers"] = Json::array({Json{{"byteLength", _Buffer.size()}}});
  }

  std::string text = gltf.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::vector<uint8_t> json(text.begin(), text.end());
  PadTo4(json, ' ');

  bool withBin = !views.empty();
  size_t total = 12 + 8 + json.size() + (withBin ? 8 + bin.size() : 0);
  // Lengths in the container are 32-bit.
  if (total > 0xFFFFFFFFu) return {};
  std::vector<uint8_t> out;
  out.reserve(total);
  PutU32(out, kGlbMagic);
  PutU32(out, 2);
  PutU32(out, static_cast<uint32_t>(total));
  PutU32(out, static_cast<uint32_t>(json.size()));
  PutU32(out, kChunkJson);
  out.insert(out.end(), json.begin(), json.end());
  if (withBin) {
    PutU32(out, static_cast<uint32_t>(bin.size()));
    PutU32(out, kChunkBin);
    out.insert(out.end(), bin.begin(), bin.end());
  }
  return out;
}
