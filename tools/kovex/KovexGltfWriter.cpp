// The glTF 2.0 container: a 12-byte header, a JSON chunk padded with spaces
// and a binary chunk padded with zeros, every length a multiple of 4. The
// JSON is put together from the tables held here and the node objects
// spooled to a scratch file; the binary chunk is copied from its scratch file.
#include "KovexGltfWriter.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace {
constexpr uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr uint32_t kChunkJson = 0x4E4F534A;
constexpr uint32_t kChunkBin = 0x004E4942;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kFloat = 5126;
constexpr int kUnsignedInt = 5125;
constexpr const char* kMeshopt = "EXT_meshopt_compression";

// Writes the low byte first whatever the host's byte order, as the container requires: 0x46546C67
// goes out as 67 6C 54 46.
void PutU32(std::ostream& out, uint32_t value) {
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  out.write(bytes, 4);
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t Padded(size_t length) { return (length + 3) & ~size_t(3); }
// What a failed output write says: the system's reason when a write gave one.
std::string OutputError() {
  std::string text = "the output could not be written";
  // errno says something about this output only because WriteGlb and WriteGltf clear it before
  // they start.
  if (errno) text += std::string(": ") + std::strerror(errno);
  return text;
}

}  // namespace

// Has to run before anything is added, because it opens both scratch files and fixes whether views
// are compressed. That choice holds for the whole file: AddView stores by it and JsonText
// describes the buffers by it. The encoder versions are settings of the library as a whole, not of
// this writer.
bool KovexGltfWriter::Open(const std::string& folder, bool compress, std::string& error) {
  _Compress = compress;
  if (compress) {
    // The versions every decoder of the extension reads.
    meshopt_encodeVertexVersion(0);
    meshopt_encodeIndexVersion(1);
  }
  return _Bin.Open(folder, error) && _Nodes.Open(folder, error);
}

// Adds 0 to 3 zero bytes. AddView calls it before each view, and the two Write methods call it
// once more so that the binary part ends on a multiple of 4.
bool KovexGltfWriter::PadBin() {
  static const char zeros[4] = {0, 0, 0, 0};
  size_t pad = Padded(_Bin.GetSize()) - _Bin.GetSize();
  return _Bin.Write(zeros, pad);
}

// Views start on a multiple of 4 bytes, as floats and 32-bit indices need.
int KovexGltfWriter::AddView(const void* bytes, size_t length, int stride, int target, size_t count,
                             bool indices) {
  View view;
  view.stride = stride;
  view.target = target;
  view.count = count;
  // A compressed view has two places: where its encoded bytes lie in the scratch file, and where
  // its decoded bytes would lie in a second buffer that is described but never stored. If 36 plain
  // bytes encode to 21, the next view starts at 24 in the first and at 36 in the second.
  if (_Compress) {
    // Required, since the plain bytes are not written anywhere and a reader without the extension
    // would find no geometry.
    UseExtension(kMeshopt, true);
    std::vector<unsigned char> encoded;
    size_t size = 0;
    if (indices) {
      // The bound is the worst case, so the encoder has room; only the size it returns is written.
      // The indices are encoded as triangles, so their count must be a multiple of three.
      encoded.resize(meshopt_encodeIndexBufferBound(count, count));
      size = meshopt_encodeIndexBuffer(encoded.data(), encoded.size(), static_cast<const unsigned int*>(bytes), count);
      view.mode = "TRIANGLES";
    } else {
      encoded.resize(meshopt_encodeVertexBufferBound(count, static_cast<size_t>(stride)));
      size = meshopt_encodeVertexBuffer(encoded.data(), encoded.size(), bytes, count, static_cast<size_t>(stride));
      view.mode = "ATTRIBUTES";
    }
    // The padding must come before the size is read, or the offset would point at the padding.
    // Write results are not looked at here; WriteGlb and WriteGltf ask Good() before they put
    // anything out.
    PadBin();
    view.offset = _Bin.GetSize();
    view.length = size;
    _Bin.Write(encoded.data(), size);
    _PlainLength = Padded(_PlainLength);
    view.plainOffset = _PlainLength;
    view.plainLength = length;
    _PlainLength += length;
  } else {
    PadBin();
    view.offset = _Bin.GetSize();
    view.length = length;
    _Bin.Write(bytes, length);
  }
  _Views.push_back(view);
  // The place in the table is the view's glTF index, because JsonText lists the views in this
  // order. The other tables work the same way, so entries must not be reordered or removed.
  return static_cast<int>(_Views.size()) - 1;
}

int KovexGltfWriter::AddAccessor(int view, int componentType, size_t count, const char* type) {
  _Accessors.push_back({{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}});
  return static_cast<int>(_Accessors.size()) - 1;
}

// Unlike the other accessors, positions carry their bounds, which glTF demands for them. Without
// vertices both bounds are zero.
int KovexGltfWriter::AddPositions(const float* xyz, size_t vertices) {
  int accessor = AddAccessor(AddView(xyz, vertices * 12, 12, kArrayBuffer, vertices, false), kFloat, vertices, "VEC3");
  float low[3], high[3];
  for (int axis = 0; axis < 3; ++axis) {
    // Starts from the first vertex, because starting from zero would stretch the box to the origin
    // for a mesh that lies away from it.
    low[axis] = high[axis] = vertices ? xyz[axis] : 0.0f;
    for (size_t i = 0; i < vertices; ++i) {
      low[axis] = std::min(low[axis], xyz[3 * i + static_cast<size_t>(axis)]);
      high[axis] = std::max(high[axis], xyz[3 * i + static_cast<size_t>(axis)]);
    }
  }
  _Accessors.back()["min"] = {low[0], low[1], low[2]};
  _Accessors.back()["max"] = {high[0], high[1], high[2]};
  return accessor;
}

int KovexGltfWriter::AddNormals(const float* xyz, size_t vertices) {
  return AddAccessor(AddView(xyz, vertices * 12, 12, kArrayBuffer, vertices, false), kFloat, vertices, "VEC3");
}

int KovexGltfWriter::AddIndices(const uint32_t* indices, size_t count) {
  // Stride 0 keeps byteStride out of the view, as glTF allows it only for vertex data; JsonText
  // gives the compressed form the index size of 4 instead.
  return AddAccessor(AddView(indices, count * 4, 0, kElementArrayBuffer, count, true), kUnsignedInt, count, "SCALAR");
}

// Takes 3 or 4 components, since anything but 4 is labelled VEC3. Twelve floats of 4 components
// make 3 elements with a stride of 16. Target 0 means that none is written.
int KovexGltfWriter::AddInstanceVectors(const std::vector<float>& values, int components) {
  size_t count = values.size() / static_cast<size_t>(components);
  int view = AddView(values.data(), values.size() * 4, 4 * components, 0, count, false);
  return AddAccessor(view, kFloat, count, components == 4 ? "VEC4" : "VEC3");
}

int KovexGltfWriter::AddMaterial(const Material& material) {
  _Materials.push_back(material);
  return static_cast<int>(_Materials.size()) - 1;
}

// The primitives hold accessor and material indices returned by earlier Add calls, so those calls
// come first. A negative normal or material index leaves that entry out, while positions and
// indices are always written.
int KovexGltfWriter::AddMesh(const std::string& name, const std::vector<Primitive>& primitives) {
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
  _Meshes.push_back(mesh);
  return static_cast<int>(_Meshes.size()) - 1;
}

int KovexGltfWriter::AddCamera(const Json& camera) {
  _Cameras.push_back(camera);
  return static_cast<int>(_Cameras.size()) - 1;
}

int KovexGltfWriter::AddLight(const Json& light) {
  _Lights.push_back(light);
  // Not required, so a viewer that does not know the extension can still show the geometry.
  UseExtension("KHR_lights_punctual", false);
  return static_cast<int>(_Lights.size()) - 1;
}

int KovexGltfWriter::AddNode(const Json& node) {
  // Text that is not valid UTF-8 gets replacement characters; by default the JSON library would
  // throw on it.
  return AddNodeText(node.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Nodes go straight to a scratch file, so their text does not pile up in memory. The comma before
// each node but the first makes the file the inside of a JSON array. The text is not parsed, so it
// must be one complete JSON object. The number returned is the node's glTF index.
int KovexGltfWriter::AddNodeText(const std::string& text) {
  if (_NodeCount > 0) _Nodes.Write(",", 1);
  _Nodes.Write(text.data(), text.size());
  return _NodeCount++;
}

void KovexGltfWriter::UseExtension(const std::string& name, bool required) {
  for (auto& [known, isRequired] : _Extensions)
    if (known == name) {
      // Once an extension is required it stays so, even if a later call asks for it as optional.
      isRequired = isRequired || required;
      return;
    }
  _Extensions.emplace_back(name, required);
}

// A negative root leaves the scene without nodes, and null extras are left out.
void KovexGltfWriter::SetScene(int rootNode, const Json& extras) {
  _RootNode = rootNode;
  _SceneExtras = extras;
}

namespace {
using Json = KovexGltfWriter::Json;

Json MaterialJson(const KovexGltfWriter::Material& material) {
  Json pbr;
  pbr["baseColorFactor"] = {material.color[0], material.color[1], material.color[2], material.color[3]};
  // Written out because glTF takes a missing factor as 1, fully metallic.
  pbr["metallicFactor"] = 0.0;
  pbr["roughnessFactor"] = material.roughness;
  Json out;
  if (!material.name.empty()) out["name"] = material.name;
  out["pbrMetallicRoughness"] = pbr;
  // Without this entry glTF treats the material as opaque and ignores its alpha.
  if (material.color[3] < 1.0f) out["alphaMode"] = "BLEND";
  if (material.doubleSided) out["doubleSided"] = true;
  return out;
}
}  // namespace

// Everything but the nodes, whose text the callers splice in before the last brace.
std::string KovexGltfWriter::JsonText(const std::string* binName) const {
  Json gltf;
  Json asset = {{"version", "2.0"}, {"generator", "kovex export"}};
  if (!_AssetExtras.is_null()) asset["extras"] = _AssetExtras;
  gltf["asset"] = asset;
  // This table and those below are written only when they have entries, since glTF does not allow
  // empty arrays.
  if (!_Extensions.empty()) {
    Json used = Json::array(), required = Json::array();
    for (const auto& [name, isRequired] : _Extensions) {
      used.push_back(name);
      if (isRequired) required.push_back(name);
    }
    gltf["extensionsUsed"] = used;
    if (!required.empty()) gltf["extensionsRequired"] = required;
  }
  if (!_Lights.empty()) gltf["extensions"] = {{"KHR_lights_punctual", {{"lights", _Lights}}}};
  gltf["scene"] = 0;
  Json scene = Json::object();
  if (_RootNode >= 0) scene["nodes"] = {_RootNode};
  if (!_SceneExtras.is_null()) scene["extras"] = _SceneExtras;
  // The explicit array call matters: a bare brace list around one JSON value may be taken as a
  // copy of that value.
  gltf["scenes"] = Json::array({scene});
  if (!_Meshes.empty()) gltf["meshes"] = _Meshes;
  if (!_Materials.empty()) {
    Json materials = Json::array();
    for (const Material& material : _Materials) materials.push_back(MaterialJson(material));
    gltf["materials"] = materials;
  }
  if (!_Cameras.empty()) gltf["cameras"] = _Cameras;
  if (!_Accessors.empty()) gltf["accessors"] = _Accessors;
  if (!_Views.empty()) {
    Json views = Json::array();
    for (const View& view : _Views) {
      Json item;
      // The outer view describes the decoded bytes in buffer 1, and the extension object tells
      // where the encoded bytes lie in buffer 0. The accessors need not know about compression, as
      // they refer to the outer view.
      if (_Compress) {
        item = {{"buffer", 1}, {"byteOffset", view.plainOffset}, {"byteLength", view.plainLength}};
        if (view.stride) item["byteStride"] = view.stride;
        if (view.target) item["target"] = view.target;
        Json compressed = {{"buffer", 0},
                           {"byteOffset", view.offset},
                           {"byteLength", view.length},
                           {"byteStride", view.stride ? view.stride : 4},
                           {"count", view.count},
                           {"mode", view.mode}};
        item["extensions"] = {{kMeshopt, compressed}};
      } else {
        // No byteStride is needed here: the elements are tightly packed and each accessor has a
        // view of its own, so a reader derives the step from the type.
        item = {{"buffer", 0}, {"byteOffset", view.offset}, {"byteLength", view.length}};
        if (view.target) item["target"] = view.target;
      }
      views.push_back(item);
    }
    gltf["bufferViews"] = views;
    // This size is final only because both callers pad the scratch file before asking for the
    // text.
    Json buffer = {{"byteLength", _Bin.GetSize()}};
    // A buffer without a uri is the one held in the binary chunk, which is why WriteGlb passes no
    // name.
    if (binName) buffer["uri"] = *binName;
    Json buffers = Json::array({buffer});
    if (_Compress)
      buffers.push_back({{"byteLength", Padded(_PlainLength)}, {"extensions", {{kMeshopt, {{"fallback", true}}}}}});
    gltf["buffers"] = buffers;
  }
  std::string text = gltf.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The object always holds at least the asset and scene entries, so the callers can go on with a
  // comma before the nodes.
  text.pop_back();  // the closing brace
  return text;
}

// The header and chunk lengths come before the data, so every size is worked out before the first
// byte is written. The output stream is never rewound, which lets it be a pipe.
bool KovexGltfWriter::WriteGlb(std::ostream& out, size_t& bytes, std::string& error) {
  bytes = 0;
  errno = 0;  // a failed write below leaves its reason
  if (!PadBin() || !Good()) {
    error = "the scratch files could not be written";
    return false;
  }
  std::string head = JsonText(nullptr);
  const std::string nodesOpen = ",\"nodes\":[", nodesClose = "]}";
  // Must match exactly what is written below. A head of 100 bytes with 50 bytes of nodes gives 100
  // + 10 + 50 + 2 = 162, padded to 164; without nodes only the closing brace is added.
  size_t jsonLength = head.size() + (_NodeCount ? nodesOpen.size() + _Nodes.GetSize() + nodesClose.size() : 1);
  size_t jsonPadded = Padded(jsonLength);
  bool withBin = _Bin.GetSize() > 0;
  // 12 bytes of file header and 8 for each chunk's length and type. With 164 bytes of JSON and 40
  // of binary data that makes 232.
  size_t total = 12 + 8 + jsonPadded + (withBin ? 8 + _Bin.GetSize() : 0);
  // Lengths in the container are 32-bit.
  if (total > 0xFFFFFFFFu) {
    error = "larger than a glTF binary file holds (4 GiB)";
    return false;
  }
  PutU32(out, kGlbMagic);
  PutU32(out, 2);
  PutU32(out, static_cast<uint32_t>(total));
  PutU32(out, static_cast<uint32_t>(jsonPadded));
  PutU32(out, kChunkJson);
  out << head;
  if (_NodeCount) {
    out << nodesOpen;
    if (!_Nodes.CopyTo(out)) {
      error = OutputError();
      return false;
    }
    out << nodesClose;
  } else {
    out << "}";
  }
  for (size_t i = jsonLength; i < jsonPadded; ++i) out.put(' ');
  if (withBin) {
    PutU32(out, static_cast<uint32_t>(_Bin.GetSize()));
    PutU32(out, kChunkBin);
    if (!_Bin.CopyTo(out)) {
      error = OutputError();
      return false;
    }
  }
  // Flushed before the check, so that a failure in data still buffered is noticed here and not
  // after success was reported.
  out.flush();
  if (!out) {
    error = OutputError();
    return false;
  }
  // Set only now, so the count stays 0 after any failure.
  bytes = total;
  return true;
}

bool KovexGltfWriter::WriteGltf(std::ostream& json, std::ostream& bin, const std::string& binName, size_t& bytes,
                                std::string& error) {
  bytes = 0;
  errno = 0;  // a failed write below leaves its reason
  if (!PadBin() || !Good()) {
    error = "the scratch files could not be written";
    return false;
  }
  // Without binary data no name is passed and nothing goes to the bin stream, so the JSON does not
  // refer to an empty file.
  std::string head = JsonText(_Bin.GetSize() ? &binName : nullptr);
  json << head;
  if (_NodeCount) {
    json << ",\"nodes\":[";
    if (!_Nodes.CopyTo(json)) {
      error = OutputError();
      return false;
    }
    json << "]";
  }
  // Closes the object that JsonText left open, with or without nodes. No lengths are announced in
  // this form, so the JSON needs no padding.
  json << "}";
  if (_Bin.GetSize() && !_Bin.CopyTo(bin)) {
    error = OutputError();
    return false;
  }
  json.flush();
  bin.flush();
  // Both streams must have taken everything, since the JSON is of no use without its buffer.
  if (!json || !bin) {
    error = OutputError();
    return false;
  }
  bytes = head.size() + _Nodes.GetSize() + _Bin.GetSize();
  return true;
}
