// The words of the XML representation read by ZEMReadXML and of the
// material applications decoded by ZEMVizXMLStreamOptions, as listed in
// docs/xml-representation.md. Plain UTF-8 literals, compared with GetTag
// and used as attribute names.
#pragma once

namespace ZEMVizXml {
// Elements of a representation.
inline constexpr const char* kRep = "Rep";
inline constexpr const char* kMesh = "Mesh";
inline constexpr const char* kPositions = "Positions";
inline constexpr const char* kNormals = "Normals";
inline constexpr const char* kFace = "Face";
inline constexpr const char* kTriangles = "Triangles";
inline constexpr const char* kStrip = "Strip";
inline constexpr const char* kFan = "Fan";
inline constexpr const char* kColor = "Color";
inline constexpr const char* kMaterialApplication = "MaterialApplication";
inline constexpr const char* kMaterial = "Material";
// Attributes.
inline constexpr const char* kName = "name";
inline constexpr const char* kCount = "count";
inline constexpr const char* kVisible = "visible";
inline constexpr const char* kRed = "red";
inline constexpr const char* kGreen = "green";
inline constexpr const char* kBlue = "blue";
inline constexpr const char* kAlpha = "alpha";
inline constexpr const char* kType = "xsi:type";
inline constexpr const char* kMappingType = "mappingType";
inline constexpr const char* kTexture = "texture";
inline constexpr const char* kAmbient = "ambient";
inline constexpr const char* kDiffuse = "diffuse";
inline constexpr const char* kSpecular = "specular";
inline constexpr const char* kShininess = "shininess";
inline constexpr const char* kTransparency = "transparency";
// Values.
inline constexpr const char* kFalse = "false";
inline constexpr const char* kTextureMaterialType = "TextureMaterialType";
inline constexpr const char* kEnvironmentMapping = "EnvironmentMapping";
inline constexpr const char* kImplicitMapping = "ImplicitMapping";
}  // namespace ZEMVizXml
