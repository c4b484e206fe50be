// Conversion of an XML representation to a Lumo block, shared by the
// geometric buffer operations. The block is malloc'ed and belongs to the caller.
#pragma once

#include "ZEMIKovexImportManager.h"
#include "ZEMLightXmlElementItf.h"
#include "ZEMStatus.h"

// Whether the conversion turns the writer's adhesion switch on when the
// export setting controller asks for it (it is set back after the write).
enum class ZEMLumoAdhesion { FromSettings, Untouched };

// Reads xml into a scene with the Kovex stream options of document (the
// root that holds the textures, borrowed; its parser reads through entries)
// and writes it with the standard setting. S_OK with block and size; the
// reader's negative status; E_FAIL when the writer fails (block untouched).
HRESULT ZEMKovexConvertXmlToLumo(const ZEMLightXmlElementItf& xml, ZEMLightXmlElementItf* document,
                                 ZEMIKovexImportManager* entries, int schemaMajorVersion, ZEMLumoAdhesion adhesion,
                                 char*& block, unsigned int& size);
