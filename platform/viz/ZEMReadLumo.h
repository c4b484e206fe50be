// ZEMReadLumo: reads a Lumo block (docs/lumo-format.md) into plain data:
// nodes with their meshes, positions, normals, triangle indices, per-face
// and per-node colours, and the material table. The scene is the caller's value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ZEMStatus.h"

// No parent node, no material.
inline constexpr uint32_t ZEMLumoNone = 0xFFFFFFFFu;

struct ZEMLumoAttribute {
  bool HasColor = false;
  bool Hidden = false;
  uint8_t Color[4] = {255, 255, 255, 255};  // red, green, blue, alpha; meaningful with HasColor
};

struct ZEMLumoMaterial {
  std::string Name;                      // UTF-8
  float Color[4] = {1, 1, 1, 1};         // red, green, blue, alpha, 0 to 1
  float Ambient = 0, Diffuse = 0, Specular = 0, Shininess = 0, Transparency = 0;
  int32_t MappingType = -1;              // a ZEMMappingType value
  std::string TextureName;               // UTF-8, empty without texture
  uint8_t ImageFormat = 0;               // 0 none or unknown, 1 PNG, 2 JPEG
  uint32_t ImageWidth = 0, ImageHeight = 0;
  std::vector<uint8_t> ImageBytes;       // the encoded image, as stored in the archive
};

struct ZEMLumoFace {
  ZEMLumoAttribute Attribute;
  uint32_t Material = ZEMLumoNone;       // index into ZEMLumoScene::Materials
  std::vector<uint32_t> Triangles;       // three vertex indices a triangle, each below the vertex count
};

struct ZEMLumoMesh {
  std::vector<float> Positions;          // x y z a vertex
  std::vector<float> Normals;            // empty, or x y z a vertex
  bool HasBounds = false;
  float Min[3] = {0, 0, 0}, Max[3] = {0, 0, 0};
  std::vector<ZEMLumoFace> Faces;
  size_t GetVertexCount() const { return Positions.size() / 3; }
};

struct ZEMLumoNode {
  uint32_t Parent = ZEMLumoNone;         // index of an earlier node, or ZEMLumoNone for a root
  std::string Name;
  ZEMLumoAttribute Attribute;
  uint32_t Material = ZEMLumoNone;
  std::vector<ZEMLumoMesh> Meshes;
};

struct ZEMLumoScene {
  uint16_t Version = 0;
  bool Adhesion = false;                 // written with the adhesion switch on
  bool Bounds = false;                   // written with bounding boxes
  uint32_t Setting = 0;                  // the ZEMSettingLumo bits it was written with
  std::vector<ZEMLumoMaterial> Materials;
  std::vector<ZEMLumoNode> Nodes;        // depth-first pre-order: parents first
};

// S_OK with scene filled. E_INVALIDARG: null block with a length. E_FAIL:
// not a Lumo block of version 1, truncated, or inconsistent (an index or a
// count beyond what the block holds); scene is then cleared. Memory used
// stays within a small multiple of length.
HRESULT ZEMReadLumo(const void* block, size_t length, ZEMLumoScene& scene);
