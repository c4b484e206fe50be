/*
 * Copies an encoded image's bytes and, at construction, reads its format and pixel size from the
 * header without decoding pixels. Unrecognised data leaves the format and size members unassigned
 * here.
 */
#include "ZEMPixelImage.h"

#include <cstring>

// Null bytes give an empty copy whatever the size.
ZEMPixelImage::ZEMPixelImage(ZEMUnicodeString name, const unsigned char* bytes, size_t size)
    : _Name(std::move(name)), _Bytes(bytes, bytes + (bytes ? size : 0)) {
  ReadHeader();
}

const ZEMMetaObject* ZEMPixelImage::MetaObject() {
  static const ZEMMetaObject* meta = fct_RetrieveMetaObject(ClassName(), 1, ZEMBaseUnknown::MetaObject(),
                                                            "ZEMNull", "ZEMViz", sizeof(ZEMPixelImage));
  return meta;
}
const ZEMMetaObject* ZEMPixelImage::GetMetaObject() const { return MetaObject(); }

namespace {
uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t BigEndian16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
}  // namespace

void ZEMPixelImage::ReadHeader() {
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const unsigned char* p = _Bytes.data();
  size_t n = _Bytes.size();
  // The 24 bytes reach the end of the height field, four bytes at offset 20.
  if (n >= 24 && std::memcmp(p, kPng, 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0) {
    _Format = PNG;
    _Width = BigEndian32(p + 16);
    _Height = BigEndian32(p + 20);
    return;
  }
  if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
    _Format = JPEG;
    // Walk the marker segments up to a start-of-frame, which holds the size.
    for (size_t i = 2; i + 9 <= n && p[i] == 0xFF;) {
      unsigned char marker = p[i + 1];
      uint16_t length = BigEndian16(p + i + 2);
      // C4, C8 and CC lie within the range but are not frame headers, so their segments are
      // skipped.
      bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (startOfFrame) {
        _Height = BigEndian16(p + i + 5);
        _Width = BigEndian16(p + i + 7);
        return;
      }
      if (length < 2) return;
      // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
      // leads to 20.
      i += 2 + length;
    }
  }
}
