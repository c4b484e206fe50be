// ZEMWriteLumo: writes a scene representation in the Lumo binary format
// (docs/lumo-format.md), and the process-wide adhesion switch it obeys.
// The block handed out is malloc'ed and belongs to the caller, who frees it with free.
#pragma once

#include "ZEMColorMap.h"
#include "ZEMRep.h"

// What the writer puts in the block: a combination of these bits.
enum ZEMSettingLumo {
  ZEMSettingLumoNormals = 0x01,      // vertex normals
  ZEMSettingLumoAttributes = 0x02,   // colours of nodes and faces
  ZEMSettingLumoMaterials = 0x04,    // the material table and material indices
  ZEMSettingLumoHiddenFaces = 0x08,  // faces that are not shown (left out without it)
  ZEMSettingLumoNames = 0x10,        // node and material names
  ZEMSettingLumoTextures = 0x20,     // texture names, mapping types and images of materials
  // Everything a viewer draws: all but the hidden faces (55).
  ZEMSettingLumoStandard = 0x37,
  ZEMSettingLumoAll = 0x3F,
};

// Results of ZEMWriteLumo besides 0 (done).
enum ZEMWriteLumoError {
  ZEMWriteLumoNullRep = 1,
  ZEMWriteLumoBadSetting = 2,  // a bit outside ZEMSettingLumoAll
  ZEMWriteLumoTooLarge = 3,    // the block would pass 2^31 - 1 bytes
  ZEMWriteLumoNoMemory = 4,
  ZEMWriteLumoBadRep = 5,      // an index beyond its mesh's vertices, or normals that do not match
};

// Writes rep into a new block (block, length); colorMap (may be null)
// substitutes colours; withBounds non-zero adds each mesh's bounding box.
// With the adhesion switch on, coincident vertices of a mesh (same position
// and normal) are merged. 0 on success; otherwise block and length are untouched.
int ZEMWriteLumo(ZEMRep* rep, char*& block, int& length, ZEMSettingLumo setting, ZEMColorMap* colorMap,
                 unsigned char withBounds);

// The adhesion switch (process-wide, 0 off, initially 0).
int ZEMGetLUMOAdhesionActivated();
void ZEMSetLUMOAdhesionActivated(int activated);
