// Text encodings of the foundation layer.
#pragma once

#include "ZEMStatus.h"

class ZEMCodePage {
 public:
  // Decodes standard Base64 (RFC 4648, alphabet "A-Za-z0-9+/", "=" padding).
  // ASCII blanks (space, tab, CR, LF) between characters are skipped, as
  // XML text wraps long values; any other character outside the alphabet,
  // a length that is not a whole number of quanta, padding anywhere but at
  // the end, or non-zero unused bits give E_INVALIDARG with buffer null and
  // length 0. On S_OK, buffer is a malloc block the caller frees with free
  // (null, with length 0, for an empty text).
  static HRESULT ConvertFromBase64(const char* text, unsigned char*& buffer, unsigned int& length);
};
