// Fuzz target: any bytes given to ZEMReadLumo. A block it accepts must keep
// the promises of its header: indices below their vertex counts, materials in
// the table, parents first; and it must write back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ZEMReadLumo.h"
#include "ZEMWriteLumo.h"

namespace {
void Check(bool promise) {
  if (!promise) __builtin_trap();
}

bool MaterialOk(uint32_t index, const ZEMLumoScene& scene) {
  return index == ZEMLumoNone || index < scene.Materials.size();
}

// The scene as a representation (colours and triangles; materials are not rebuilt).
ZEMRep* Rebuild(const ZEMLumoScene& scene) {
  ZEMRep* root = ZEMRep::Create();
  std::vector<ZEMRep*> made;
  for (const ZEMLumoNode& node : scene.Nodes) {
    ZEMRep* rep = node.Parent == ZEMLumoNone ? (made.empty() ? root : root->AddChild()) : made[node.Parent]->AddChild();
    made.push_back(rep);
    for (const ZEMLumoMesh& mesh : node.Meshes) {
      rep->GetMeshes().emplace_back();
      ZEMRepMesh& copy = rep->GetMeshes().back();
      copy.Positions = mesh.Positions;
      copy.Normals = mesh.Normals;
      for (const ZEMLumoFace& face : mesh.Faces) {
        copy.Faces.emplace_back();
        copy.Faces.back().Triangles = face.Triangles;
      }
    }
  }
  return root;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZEMLumoScene scene;
  if (FAILED(ZEMReadLumo(data, size, scene))) {
    Check(scene.Nodes.empty() && scene.Materials.empty());
    return 0;
  }
  for (size_t n = 0; n < scene.Nodes.size(); ++n) {
    const ZEMLumoNode& node = scene.Nodes[n];
    Check(node.Parent == ZEMLumoNone || node.Parent < n);
    Check(MaterialOk(node.Material, scene));
    for (const ZEMLumoMesh& mesh : node.Meshes) {
      Check(mesh.Positions.size() % 3 == 0 && (mesh.Normals.empty() || mesh.Normals.size() == mesh.Positions.size()));
      for (const ZEMLumoFace& face : mesh.Faces) {
        Check(MaterialOk(face.Material, scene) && face.Triangles.size() % 3 == 0);
        for (uint32_t index : face.Triangles) Check(index < mesh.GetVertexCount());
      }
    }
  }
  ZEMRep* rep = Rebuild(scene);
  char* block = nullptr;
  int length = 0;
  Check(ZEMWriteLumo(rep, block, length, ZEMSettingLumoAll, nullptr, 1) == 0);
  ZEMLumoScene again;
  Check(ZEMReadLumo(block, static_cast<size_t>(length), again) == S_OK);
  std::free(block);
  rep->Destroy();
  return 0;
}
