// ZEMPixelImage: an image named by a document, as read from its archive.
// It keeps the encoded bytes and the format and size read from their header;
// the pixels are not decoded (viewers and exporters take PNG and JPEG as they are).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZEMBaseUnknown.h"
#include "ZEMUnicodeString.h"

class ZEMPixelImage : public ZEMBaseUnknown {
 public:
  enum Format { Unknown = 0, PNG = 1, JPEG = 2 };

  // Takes a copy of the encoded bytes; format, width and height are read
  // from the PNG or JPEG header when there is one (else Unknown, 0 x 0).
  ZEMPixelImage(ZEMUnicodeString name, const unsigned char* bytes, size_t size);

  const ZEMMetaObject* GetMetaObject() const override;
  static const ZEMMetaObject* MetaObject();
  // The class name IsAKindOf answers to.
  static const char* ClassName() { return "ZEMPixelImage"; }

  const ZEMUnicodeString& GetName() const { return _Name; }
  Format GetFormat() const { return _Format; }
  unsigned int GetWidth() const { return _Width; }
  unsigned int GetHeight() const { return _Height; }
  const std::vector<unsigned char>& GetEncodedBytes() const { return _Bytes; }

 protected:
  ~ZEMPixelImage() override = default;

 private:
  void ReadHeader();

  ZEMUnicodeString _Name;
  std::vector<unsigned char> _Bytes;
  Format _Format = Unknown;
  unsigned int _Width = 0;
  unsigned int _Height = 0;
};
