// Constants of the Lumo binary format, version 1 (docs/lumo-format.md):
// shared by the writer and the reader.
#pragma once

#include <cstdint>

namespace ZEMLumo {
inline constexpr unsigned char kMagic[4] = {'L', 'U', 'M', 'O'};
inline constexpr uint16_t kVersion = 1;
inline constexpr uint32_t kHeaderSize = 24;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;  // no parent, no material

// Header flags.
inline constexpr uint16_t kHeaderAdhesion = 0x0001;
inline constexpr uint16_t kHeaderBounds = 0x0002;
// Mesh flags.
inline constexpr uint32_t kMeshNormals = 0x0001;
inline constexpr uint32_t kMeshBounds = 0x0002;
// Attribute record flags.
inline constexpr uint8_t kAttributeColor = 0x01;
inline constexpr uint8_t kAttributeHidden = 0x02;

inline constexpr uint32_t kAttributeSize = 8;
}  // namespace ZEMLumo
