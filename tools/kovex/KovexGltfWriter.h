// KovexGltfWriter: a glTF 2.0 asset written as it is built. Geometry goes
// to a scratch file at once (compressed with EXT_meshopt_compression when
// asked), node objects as JSON text to another one, so that memory holds
// only the small tables (accessors, meshes, materials, cameras, lights);
// the file is put together at the end, as .glb or as .gltf with its .bin.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "KovexAtomicFile.h"

class KovexGltfWriter {
 public:
  using Json = nlohmann::ordered_json;

  // A PBR material; colour components are linear, 0 to 1.
  struct Material {
    std::string name;
    float color[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float roughness = 0.5f;
    bool doubleSided = false;
  };
  struct Primitive {
    int positions = -1, normals = -1, indices = -1, material = -1;
  };

  // Opens the scratch files in folder (the system's temporary folder when empty).
  bool Open(const std::string& folder, bool compress, std::string& error);

  // Accessors over new buffer views: vertex positions (with their bounds),
  // normals, triangle indices, and the per-instance attributes of
  // EXT_mesh_gpu_instancing (VEC3 translations and scales, VEC4 rotations).
  int AddPositions(const float* xyz, size_t vertices);
  int AddNormals(const float* xyz, size_t vertices);
  int AddIndices(const uint32_t* indices, size_t count);
  int AddInstanceVectors(const std::vector<float>& values, int components);

  int AddMaterial(const Material& material);
  int AddMesh(const std::string& name, const std::vector<Primitive>& primitives);
  int AddCamera(const Json& camera);
  int AddLight(const Json& light);  // KHR_lights_punctual

  // Writes a node object; answers its index. Nodes may name as children
  // only nodes added before them.
  int AddNode(const Json& node);
  int AddNodeText(const std::string& nodeJson);
  int GetNodeCount() const { return _NodeCount; }
  size_t GetBinarySize() const { return _Bin.GetSize(); }
  int GetMeshCount() const { return static_cast<int>(_Meshes.size()); }
  int GetMaterialCount() const { return static_cast<int>(_Materials.size()); }
  const Material& GetMaterial(int index) const { return _Materials[static_cast<size_t>(index)]; }

  void UseExtension(const std::string& name, bool required);
  void SetScene(int rootNode, const Json& extras);
  void SetAssetExtras(const Json& extras) { _AssetExtras = extras; }

  // Whether every write so far reached its scratch file.
  bool Good() const { return _Bin.Good() && _Nodes.Good(); }
  // The whole asset as one glTF binary; false when it would pass the
  // container's 4 GiB or the output failed. bytes receives its length.
  bool WriteGlb(std::ostream& out, size_t& bytes, std::string& error);
  // The JSON to json, naming binName as its buffer, and the buffer to bin.
  bool WriteGltf(std::ostream& json, std::ostream& bin, const std::string& binName, size_t& bytes,
                 std::string& error);

 private:
  struct View {
    size_t offset = 0, length = 0;  // in the binary chunk
    int stride = 0, target = 0;
    // With compression: where the decoded bytes go in the fallback buffer,
    // how many elements, and the decoder's mode.
    size_t plainOffset = 0, plainLength = 0, count = 0;
    const char* mode = nullptr;
  };
  int AddView(const void* bytes, size_t length, int stride, int target, size_t count, bool indices);
  int AddAccessor(int view, int componentType, size_t count, const char* type);
  bool PadBin();
  std::string JsonText(const std::string* binName) const;

  bool _Compress = false;
  KovexScratchFile _Bin;
  KovexScratchFile _Nodes;
  int _NodeCount = 0;
  size_t _PlainLength = 0;  // fallback buffer length when compressed
  std::vector<View> _Views;
  Json _Accessors = Json::array();
  std::vector<Material> _Materials;
  Json _Meshes = Json::array();
  Json _Cameras = Json::array();
  Json _Lights = Json::array();
  std::vector<std::pair<std::string, bool>> _Extensions;
  int _RootNode = -1;
  Json _SceneExtras;
  Json _AssetExtras;
};
