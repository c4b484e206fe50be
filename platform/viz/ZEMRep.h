// ZEMRep: a scene representation: a tree of nodes, each with its own name,
// graphic attribute and material, and triangle meshes.
// Create hands out a root owned by the caller, who ends it with Destroy;
// children are owned by their parent and end with it.
#pragma once

#include <cstdint>
#include <vector>

#include "ZEMGraphicAttribute.h"
#include "ZEMGraphicMaterialRef.h"
#include "ZEMUnicodeString.h"

// One face of a mesh: triangles drawn with the same attribute and material.
struct ZEMRepFace {
  std::vector<uint32_t> Triangles;  // three vertex indices a triangle, counter-clockwise
  ZEMGraphicAttribute Attribute;
  ZEMGraphicMaterialRef Material;   // may hold null
};

// A triangle mesh: positions and optional normals, indexed by its faces.
struct ZEMRepMesh {
  std::vector<float> Positions;  // x y z a vertex
  std::vector<float> Normals;    // empty, or x y z a vertex
  std::vector<ZEMRepFace> Faces;

  size_t GetVertexCount() const { return Positions.size() / 3; }
};

class ZEMRep {
 public:
  static ZEMRep* Create();
  // Ends this node and its whole subtree, at any depth, without recursion.
  // A child is ended through its root only.
  void Destroy();

  // A new, empty child at the end of the children; owned by this node.
  ZEMRep* AddChild();
  const std::vector<ZEMRep*>& GetChildren() const { return _Children; }
  ZEMRep* GetParent() const { return _Parent; }

  void SetName(const ZEMUnicodeString& name) { _Name = name; }
  const ZEMUnicodeString& GetName() const { return _Name; }
  void SetAttribute(const ZEMGraphicAttribute& attribute) { _Attribute = attribute; }
  const ZEMGraphicAttribute& GetAttribute() const { return _Attribute; }
  // The node takes a reference on material.
  void SetMaterial(ZEMGraphicMaterial* material) { _Material = ZEMGraphicMaterialRef(material); }
  ZEMGraphicMaterial* GetMaterial() const { return _Material.Get(); }  // borrowed

  std::vector<ZEMRepMesh>& GetMeshes() { return _Meshes; }
  const std::vector<ZEMRepMesh>& GetMeshes() const { return _Meshes; }

  ZEMRep(const ZEMRep&) = delete;
  ZEMRep& operator=(const ZEMRep&) = delete;

 private:
  ZEMRep() = default;
  ~ZEMRep() = default;

  ZEMRep* _Parent = nullptr;
  std::vector<ZEMRep*> _Children;
  ZEMUnicodeString _Name;
  ZEMGraphicAttribute _Attribute;
  ZEMGraphicMaterialRef _Material;
  std::vector<ZEMRepMesh> _Meshes;
};
