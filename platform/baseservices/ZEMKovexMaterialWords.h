// Words of a Kovex material element that the format vocabulary does not
// name: its lighting coefficients (docs/materials.md). Attribute names.
#pragma once

namespace ZEMKovexMaterialWords {
inline constexpr const char* AMBIENT = "ambient";
inline constexpr const char* DIFFUSE = "diffuse";
inline constexpr const char* SPECULAR = "specular";
inline constexpr const char* SHININESS = "shininess";
inline constexpr const char* TRANSPARENCY = "transparency";
}  // namespace ZEMKovexMaterialWords
