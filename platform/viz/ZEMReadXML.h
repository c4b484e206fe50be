// ZEMReadXML: builds a scene representation from an XML representation
// (the vocabulary of docs/xml-representation.md), asking the stream options
// for default attributes and for the decoding of material applications.
// The representation handed out belongs to the caller, who ends it with Destroy.
#pragma once

#include "ZEMLightXmlElementItf.h"
#include "ZEMRep.h"
#include "ZEMStatus.h"
#include "ZEMVizXMLStreamOptions.h"

// Deepest nesting of "Rep" elements read; deeper input is refused.
inline constexpr int ZEMReadXMLMaxDepth = 256;

// S_OK: rep holds the new representation. S_FALSE: the same, but at least
// one material application was refused by the options (those faces have no
// material of their own). E_FAIL: the XML is malformed or inconsistent
// (see the document); rep is then null. E_OUTOFMEMORY: memory ran out.
HRESULT ZEMReadXML(const ZEMLightXmlElementItf& root, ZEMVizXMLStreamOptions& options, ZEMRep*& rep);
