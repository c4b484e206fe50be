/*
 * Decodes certificate bytes into a time in seconds. The length alone selects the layout; the
 * little-endian time and offset are then added with saturation. Decoding only records that a shift
 * to local time is wanted, and Compared performs it on each call.
 */
#include "ZEMKovexCertificateDecoding.h"

#include <ctime>
#include <limits>

namespace {

uint64_t ReadLittleEndian(const unsigned char* bytes, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// The UTC calendar time of the certificate read back as a local time; the
// time unchanged when the C runtime cannot break it down or build it again.
int64_t UtcToLocalReading(int64_t time) {
  if (time < std::numeric_limits<time_t>::min() || time > std::numeric_limits<time_t>::max()) return time;
  time_t value = static_cast<time_t>(time);
  struct tm broken;
  if (!gmtime_r(&value, &broken)) return time;
  // gmtime_r leaves this at 0, which mktime would take as standard time; -1 lets it work out
  // daylight saving itself.
  broken.tm_isdst = -1;
  time_t local = mktime(&broken);
  if (local == static_cast<time_t>(-1)) return time;
  return static_cast<int64_t>(local);
}

}  // namespace

int64_t ZEMKovexSaturatingAdd(int64_t a, int64_t b) {
  // Tested before adding, because signed overflow is undefined.
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
  if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
  return a + b;
}

ZEMKovexCertificateTime ZEMKovexDecodeCertificate(const unsigned char* bytes, unsigned int length) {
  ZEMKovexCertificateTime certificate;
  int timeSize = (length == 4 || length == 9) ? 4 : (length == 8 || length == 13) ? 8 : 0;
  int64_t time = timeSize ? static_cast<int64_t>(ReadLittleEndian(bytes, timeSize)) : 0;
  int64_t offset = 0;
  // With length 9 the time fills bytes 0 to 3, byte 4 is skipped and bytes 5 to 8 hold the offset.
  if (length == 9 || length == 13)
    offset = static_cast<int32_t>(static_cast<uint32_t>(ReadLittleEndian(bytes + timeSize + 1, 4)));
  certificate.time = ZEMKovexSaturatingAdd(time, offset);
  certificate.converted = length > 8;
  return certificate;
}

int64_t ZEMKovexCertificateTime::Compared() const { return converted ? UtcToLocalReading(time) : time; }
