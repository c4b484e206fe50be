// Normals and closed surfaces for the glTF export.
#include "KovexGltfGeometry.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

namespace {

using Vec = std::array<double, 3>;

Vec At(const std::vector<float>& xyz, uint32_t vertex) {
  // The index is widened before the multiplication, since three times a large 32-bit vertex number
  // could wrap.
  size_t i = 3 * static_cast<size_t>(vertex);
  return {xyz[i], xyz[i + 1], xyz[i + 2]};
}
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }
// A zero, infinite or NaN length gives the zero vector, which callers test for as "no direction".
// The negated comparison is what catches NaN.
Vec Unit(const Vec& a) {
  double length = Length(a);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
  return {a[0] / length, a[1] / length, a[2] / length};
}
// The angle of the triangle at its corner from, between the edges to a and b.
double CornerAngle(const Vec& from, const Vec& a, const Vec& b) {
  Vec u = Unit(Sub(a, from)), v = Unit(Sub(b, from));
  double cosine = Dot(u, v);
  // Rounding can push the cosine of two unit vectors just past 1 or -1, where acos gives NaN, so
  // it is clamped first.
  return std::acos(cosine < -1 ? -1 : cosine > 1 ? 1 : cosine);
}

// A vertex shared by more triangles than this is not smoothed (the cost of
// one corner grows with the triangles around its vertex).
constexpr size_t kMaxSmoothedValence = 64;

}  // namespace

// Works in three passes: collect the usable triangles, index them by vertex, then give each corner
// a normal and find or create the output vertex for it. Face indices must be below the vertex
// count; they are not checked here.
KovexMeshData KovexWithComputedNormals(const std::vector<float>& positions,
                                       const std::vector<std::vector<uint32_t>>& faces) {
  const size_t vertices = positions.size() / 3;
  // Every triangle, with its face, unit normal and corner angles.
  struct Triangle {
    size_t face;
    uint32_t v[3];
    Vec normal;
    double angle[3];
  };
  std::vector<Triangle> triangles;
  for (size_t f = 0; f < faces.size(); ++f)
    for (size_t i = 0; i + 2 < faces[f].size(); i += 3) {
      Triangle t{f, {faces[f][i], faces[f][i + 1], faces[f][i + 2]}, {}, {}};
      Vec a = At(positions, t.v[0]), b = At(positions, t.v[1]), c = At(positions, t.v[2]);
      t.normal = Unit(Cross(Sub(b, a), Sub(c, a)));
      // A triangle without a direction has no normal to give its neighbours. Its face keeps its
      // place in the output, perhaps with an empty list, so face numbers still match the input.
      if (Length(t.normal) == 0) continue;
      t.angle[0] = CornerAngle(a, b, c);
      t.angle[1] = CornerAngle(b, c, a);
      t.angle[2] = CornerAngle(c, a, b);
      triangles.push_back(t);
    }
  // The triangles around each vertex (compressed rows).
  std::vector<size_t> start(vertices + 1, 0);
  // Counts go one slot late so that the running sum turns them into row starts: 2, 0 and 3
  // triangles at three vertices give 0, 2, 2, 5.
  for (const Triangle& t : triangles)
    for (uint32_t v : t.v) ++start[v + 1];
  for (size_t v = 0; v < vertices; ++v) start[v + 1] += start[v];
  std::vector<std::pair<size_t, int>> around(start[vertices]);
  // A moving write position for each row; start itself must stay unchanged for the lookups below.
  std::vector<size_t> fill(start.begin(), start.end() - 1);
  for (size_t i = 0; i < triangles.size(); ++i)
    for (int k = 0; k < 3; ++k) around[fill[triangles[i].v[k]]++] = {i, k};

  // Comparing cosines avoids an acos for each pair. A smaller cosine is a wider angle, so anything
  // below about 0.766 is beyond 40 degrees.
  const double creaseCosine = std::cos(KovexCreaseAngleDegrees * 3.14159265358979323846 / 180.0);
  KovexMeshData out;
  out.faces.resize(faces.size());
  // The split vertices of each original one: normal and new index.
  std::vector<std::vector<std::pair<Vec, uint32_t>>> split(vertices);
  for (const Triangle& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      uint32_t v = t.v[k];
      Vec normal = t.normal;
      size_t valence = start[v + 1] - start[v];
      if (valence > 1 && valence <= kMaxSmoothedValence) {
        Vec sum = {0, 0, 0};
        for (size_t j = start[v]; j < start[v + 1]; ++j) {
          const Triangle& other = triangles[around[j].first];
          // The test is against this corner's own triangle, so the groups may overlap. With
          // normals at 0, 30 and 60 degrees around a vertex, the middle triangle averages all
          // three and the outer ones two each.
          if (Dot(other.normal, t.normal) < creaseCosine) continue;
          // Weighting by angle keeps the way a flat side is cut from mattering: two 45-degree
          // corners count as much as one of 90.
          double weight = other.angle[around[j].second];
          for (int axis = 0; axis < 3; ++axis) sum[axis] += weight * other.normal[axis];
        }
        Vec smooth = Unit(sum);
        // If the normals cancel out, the triangle's own normal stays.
        if (Length(smooth) > 0) normal = smooth;
      }
      uint32_t index = 0;
      bool found = false;
      // Corners whose normals are within about a quarter of a degree share one output vertex. The
      // first normal stored is the one kept.
      for (const auto& [known, knownIndex] : split[v])
        if (Dot(known, normal) > 0.99999) {
          index = knownIndex;
          found = true;
          break;
        }
      if (!found) {
        index = static_cast<uint32_t>(out.positions.size() / 3);
        for (int axis = 0; axis < 3; ++axis) {
          out.positions.push_back(positions[3 * static_cast<size_t>(v) + static_cast<size_t>(axis)]);
          out.normals.push_back(static_cast<float>(normal[axis]));
        }
        split[v].emplace_back(normal, index);
      }
      out.faces[t.face].push_back(index);
    }
  }
  return out;
}

std::vector<float> KovexUnitNormals(const std::vector<float>& normals) {
  std::vector<float> out(normals.size());
  // Only whole triples are converted; a leftover value or two at the end would stay zero in the
  // output.
  for (size_t i = 0; i + 2 < normals.size(); i += 3) {
    Vec unit = Unit({normals[i], normals[i + 1], normals[i + 2]});
    if (Length(unit) == 0) unit = {0, 0, 1};
    for (size_t axis = 0; axis < 3; ++axis) out[i + axis] = static_cast<float>(unit[axis]);
  }
  return out;
}

bool KovexIsClosedSurface(const std::vector<float>& positions, const std::vector<std::vector<uint32_t>>& faces) {
  // One number per distinct position.
  struct Key {
    uint32_t bits[3];
    // The order of the bytes means nothing geometrically, but it is consistent for every bit
    // pattern, NaN included, as the map needs.
    bool operator<(const Key& other) const { return std::memcmp(bits, other.bits, sizeof bits) < 0; }
  };
  std::map<Key, uint32_t> welded;
  std::vector<uint32_t> weld(positions.size() / 3);
  for (size_t v = 0; v < weld.size(); ++v) {
    Key key{};
    for (size_t axis = 0; axis < 3; ++axis) {
      float value = positions[3 * v + axis] + 0.0f;  // -0 and +0 alike
      std::memcpy(&key.bits[axis], &value, 4);
    }
    // A position seen before keeps its number; a new one takes the map's size before insertion, so
    // numbers run from 0 without gaps. Matching is exact, with no tolerance.
    weld[v] = welded.emplace(key, static_cast<uint32_t>(welded.size())).first->second;
  }
  std::unordered_map<uint64_t, int> edges;  // directed edge: times met
  size_t triangles = 0;
  for (const auto& face : faces)
    for (size_t i = 0; i + 2 < face.size(); i += 3) {
      uint32_t w[3] = {weld[face[i]], weld[face[i + 1]], weld[face[i + 2]]};
      // A triangle with two corners welded together has no area, and its edge from a vertex to
      // itself could never be paired properly.
      if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2]) continue;
      ++triangles;
      // The start vertex sits in the high 32 bits and the end in the low ones. Triangle 0, 1, 2
      // adds 0 to 1, 1 to 2 and 2 to 0.
      for (int k = 0; k < 3; ++k) ++edges[(uint64_t(w[k]) << 32) | w[(k + 1) % 3]];
    }
  if (triangles == 0) return false;
  for (const auto& [edge, count] : edges) {
    // A count of 2 means two triangles run along the edge the same way, as when one of two
    // neighbours is wound backwards or more than two meet there.
    if (count != 1) return false;
    // Swapping the halves gives the same edge in the other direction; without a match the edge is
    // an open border.
    uint64_t back = (edge << 32) | (edge >> 32);
    auto found = edges.find(back);
    if (found == edges.end() || found->second != 1) return false;
  }
  return true;
}
