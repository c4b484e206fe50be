// Geometry the glTF export derives from a mesh: a normal for every vertex
// when the document gives none, and whether the surface is closed.
#pragma once

#include <cstdint>
#include <vector>

// A triangle mesh of several faces (index lists) over one vertex list.
struct KovexMeshData {
  std::vector<float> positions;  // x y z a vertex
  std::vector<float> normals;    // x y z a vertex, unit length
  std::vector<std::vector<uint32_t>> faces;
};

// Normals from the triangles. Triangles that share a vertex are smooth
// across it (each corner takes the angle-weighted mean of the normals of
// the triangles around the vertex whose normal lies within the crease angle
// of its own); elsewhere, and at sharper edges, the normal is the
// triangle's own. Vertices are split where their corners' normals differ,
// so faces may get new indices. Degenerate triangles are dropped.
KovexMeshData KovexWithComputedNormals(const std::vector<float>& positions,
                                       const std::vector<std::vector<uint32_t>>& faces);

// The document's normals brought to unit length; a zero or non-finite one
// becomes +Z.
std::vector<float> KovexUnitNormals(const std::vector<float>& normals);

// Whether the triangles close a surface: vertices at the same position are
// one, and every edge is met exactly twice, once in each direction.
bool KovexIsClosedSurface(const std::vector<float>& positions, const std::vector<std::vector<uint32_t>>& faces);

// The crease angle, in degrees, beyond which two triangles meet at a sharp edge.
inline constexpr double KovexCreaseAngleDegrees = 40.0;
