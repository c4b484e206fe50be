// Every status code the library and its platform layers answer, by name,
// with its text. The numbers never change: hosts written against the bare
// numbers keep working. Positive codes are successes that tell which case
// was met (SUCCEEDED holds for them); negative codes are failures.
#pragma once

#include "ZEMStatus.h"

// Graphic properties and materials.
#define ZEM_S_NO_GRAPHIC_PROPERTIES ((HRESULT)5)   // the element has no graphic-properties element
#define ZEM_S_NOT_FOUND ((HRESULT)8)               // the thing asked for is not there
#define ZEM_S_COLOR ((HRESULT)9)                   // surface attributes: a colour
#define ZEM_S_MATERIAL_ID ((HRESULT)10)            // surface attributes: a material identifier
#define ZEM_S_MATERIAL_APPLICATION ((HRESULT)11)   // surface attributes: a material application
#define ZEM_S_NO_SUCH_MATERIAL ((HRESULT)12)       // no material of that identifier
#define ZEM_S_BASIC_MATERIAL ((HRESULT)13)         // the material is a basic one
#define ZEM_S_TEXTURE_MATERIAL ((HRESULT)15)       // the material is a texture
#define ZEM_S_LINE_WITHOUT_COLOR ((HRESULT)16)     // line attributes without a colour
// Viewpoints.
#define ZEM_S_CUSTOM_VIEWPOINT ((HRESULT)17)
#define ZEM_S_PERSPECTIVE_VIEWPOINT ((HRESULT)18)
#define ZEM_S_PARALLEL_VIEWPOINT ((HRESULT)19)
// Colours.
#define ZEM_S_COLOR_WITH_ALPHA ((HRESULT)20)
#define ZEM_S_COLOR_WITHOUT_ALPHA ((HRESULT)21)
#define ZEM_S_ALPHA_ONLY ((HRESULT)22)
// Opening and representations.
#define ZEM_S_NEWER_MINOR_VERSION ((HRESULT)23)          // opened; the minor schema version is newer
#define ZEM_S_NO_DOCUMENT_TYPE ((HRESULT)24)             // representation bytes without document type
#define ZEM_S_COPIED_FROM_OTHER_DOCUMENT ((HRESULT)25)   // the element was copied; the caller owns it
#define ZEM_S_INTEGRITY_FAILED ((HRESULT)26)             // opened; the integrity certificate failed
#define ZEM_S_ROOT_DOCUMENT_UNREADABLE ((HRESULT)32)     // the root document could not be read
#define ZEM_E_NULL_ARGUMENT ((HRESULT)0x80000001)
#define ZEM_E_VERSION_NOT_SUPPORTED ((HRESULT)0x80000004)
#define ZEM_E_NOTIMPL ((HRESULT)0x80004001)              // the operation is not implemented here
// XML layer.
#define ZEM_E_XML_MALFORMED ((HRESULT)0x80040201)        // the text is not well-formed XML
#define ZEM_E_XML_TOO_DEEP ((HRESULT)0x80040202)         // elements nested deeper than the depth limit
// Import manager.
#define ZEM_E_ENTRY_UNREADABLE ((HRESULT)0x80040210)     // no such entry, or its bytes cannot be read
#define ZEM_E_ENTRY_NOT_XML ((HRESULT)0x80040211)        // the entry is not well-formed XML
#define ZEM_E_NOT_AN_ARCHIVE ((HRESULT)0x80040212)       // the file is not a readable ZIP archive
#define ZEM_E_NAME_OUTSIDE_FOLDER ((HRESULT)0x80040213)  // a plain document names a file outside its folder

// The name of the constant for status ("ZEM_S_NEWER_MINOR_VERSION",
// "E_FAIL"); "unknown status" for a code that has none.
const char* ZEMStatusName(HRESULT status);

// The status in words ("opened, newer minor schema version"); "unknown
// status" for a code that has none.
const char* ZEMStatusText(HRESULT status);
