// KovexGltfWriter: gathers nodes, meshes and PBR materials and writes them
// as one glTF 2.0 binary file (.glb): a JSON chunk and one binary buffer.
// Everything added is copied; the writer owns it until it is destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KovexGltfWriter {
 public:
  struct Material {
    std::string name;
    float color[4] = {0.8f, 0.8f, 0.8f, 1.0f};  // linear red, green, blue, alpha, 0 to 1
    float roughness = 0.5f;
  };

  // Triangles drawn with one material; -1 for no normals or no material.
  struct Primitive {
    int positions = -1;
    int normals = -1;
    int indices = -1;
    int material = -1;
  };

  // Each Add answers the index of what it added, the order of the glTF arrays.
  int AddMaterial(const Material& material);
  // x y z a vertex, at least one vertex, every number finite.
  int AddPositions(const std::vector<float>& positions);
  int AddNormals(const std::vector<float>& normals);
  // Three vertex indices a triangle, each below the vertex count of its positions.
  int AddIndices(const std::vector<uint32_t>& indices);
  int AddMesh(const std::string& name, const std::vector<Primitive>& primitives);
  // matrix: 16 numbers, column by column, or null for none; mesh -1 for none;
  // parent -1 for a node of the scene, else an earlier node.
  int AddNode(const std::string& name, const double* matrix, int mesh, int parent);

  int GetMeshCount() const { return static_cast<int>(_Meshes.size()); }
  int GetMaterialCount() const { return static_cast<int>(_Materials.size()); }

  // Extra figures for the asset's "extras" object.
  void SetAssetExtra(const std::string& key, long long value);

  // The whole file: header, JSON chunk, binary chunk (absent when no buffer
  // is needed); empty when it would not fit the container's 4 GiB.
  std::vector<uint8_t> Glb() const;

 private:
  struct View {
    size_t offset = 0, length = 0;
    int target = 0;
  };
  struct Accessor {
    int view = -1;
    int componentType = 0;
    size_t count = 0;
    const char* type = "";
    bool bounds = false;
    float min[3] = {}, max[3] = {};
  };
  int AddView(const void* bytes, size_t length, int target);
  int AddVec3Accessor(const std::vector<float>& values, bool bounds);

  struct Node {
    std::string name;
    bool hasMatrix = false;
    double matrix[16] = {};
    int mesh = -1;
    std::vector<int> children;
  };
  std::vector<uint8_t> _Buffer;
  std::vector<View> _Views;
  std::vector<Accessor> _Accessors;
  std::vector<Material> _Materials;
  std::vector<std::pair<std::string, std::vector<Primitive>>> _Meshes;
  std::vector<Node> _Nodes;
  std::vector<int> _SceneNodes;
  std::vector<std::pair<std::string, long long>> _Extras;
};
