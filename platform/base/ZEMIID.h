// Interface identifiers of the component model.
#pragma once

#include <cstdint>
#include <cstring>

struct ZEMIID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  bool operator==(const ZEMIID& other) const { return std::memcmp(this, &other, sizeof(ZEMIID)) == 0; }
};

extern const ZEMIID IID_ZEMBaseUnknown;
