// Reading of the integrity certificate's bytes, shared by the certificate
// check and by the report of the times it compares. docs/integrity-certificate.md
// gives the layout.
#pragma once

#include <cstdint>

struct ZEMKovexCertificateTime {
  int64_t time = 0;        // seconds since 1970-01-01 UTC, offset included
  bool converted = false;  // compared after the UTC to local time shift

  // The time the check compares with the entries' times.
  int64_t Compared() const;
};

// 4 or 8 bytes of time; 9 or 13 bytes add a separator and a signed 32-bit
// offset and ask for the shift to local time, as does any other length above 8.
ZEMKovexCertificateTime ZEMKovexDecodeCertificate(const unsigned char* bytes, unsigned int length);

// a + b, held at the limits of int64_t instead of overflowing.
int64_t ZEMKovexSaturatingAdd(int64_t a, int64_t b);
