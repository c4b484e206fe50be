// The document types of representation bytes, as the geometric buffer
// operations of ZEMKovexParser hand them out in repDocType.
#pragma once

inline constexpr const char* ZEM_REP_DOC_TYPE_EG1 = "REP_DOC_TYPE_EG1";  // exact geometry, version 1
inline constexpr const char* ZEM_REP_DOC_TYPE_TG1 = "REP_DOC_TYPE_TG1";  // tessellated geometry, version 1
inline constexpr const char* ZEM_REP_DOC_TYPE_TG2 = "REP_DOC_TYPE_TG2";  // tessellated geometry, version 2
inline constexpr const char* ZEM_REP_DOC_TYPE_UVR = "REP_DOC_TYPE_UVR";  // UVR representation
