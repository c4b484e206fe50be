/*
 * Converts text to finite doubles, one at a time or as a list, writing the outputs only on
 * success.
 */
#include "ZEMKovexTranslatorNumbers.h"

#include <cmath>
#include <string>
#include <vector>

bool ZEMKovexReadReal(const ZEMUnicodeString& text, double& value) {
  if (text.IsEmpty()) return false;
  ZEMUnicodeString number = text;
  // "0,5" becomes "0.5"; a text with a point keeps its commas.
  if (number.SearchSubString(".") < 0) number.ReplaceSubString(",", ".");
  double read = 0.0;
  if (number.ConvertToNum(&read, "%le") <= 0 || !std::isfinite(read)) return false;
  value = read;
  return true;
}

bool ZEMKovexReadReals(const ZEMUnicodeString& text, double* values, int count) {
  const std::string& bytes = text.Utf8();
  // Tokens collect here first, so a bad third number leaves values untouched. "1 2 3 4" with count
  // 3 stops after 3.
  std::vector<double> read;
  size_t at = 0;
  while (static_cast<int>(read.size()) < count) {
    at = bytes.find_first_not_of(" \t\r\n", at);
    if (at == std::string::npos) return false;
    size_t end = bytes.find_first_of(" \t\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    double value = 0.0;
    if (!ZEMKovexReadReal(ZEMUnicodeString(bytes.data() + at, end - at), value)) return false;
    read.push_back(value);
    at = end;
  }
  for (int i = 0; i < count; ++i) values[i] = read[i];
  return true;
}
