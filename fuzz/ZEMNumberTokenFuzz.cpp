// Fuzz target: any text given to every reader of numbers in texts: the
// parser's space-separated list readers, the visualization layer's reals,
// indices and lists, the integer-list translator and the string class's
// conversions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMKovexParser.h"
#include "ZEMVizNumberText.h"

// Reaches the parser's number list readers.
struct ZEMKovexNumberTokensPeer {
  static HRESULT ReadFloat(const ZEMUnicodeString& text, int start, float* value, int& end) {
    return ZEMKovexParser::ReadFloatToken(text, start, value, end);
  }
  static HRESULT ReadDouble(const ZEMUnicodeString& text, int start, double* value, int& end) {
    return ZEMKovexParser::ReadDoubleToken(text, start, value, end);
  }
};

namespace {
void Check(bool promise) {
  if (!promise) __builtin_trap();
}

// Walks the list as the matrix readers do: each token from the space after
// the one before. The walk must move forward.
void WalkParserTokens(const ZEMUnicodeString& text) {
  int start = 0;
  for (int token = 0; token < 4096; ++token) {
    float single = 0;
    double wide = 0;
    int singleEnd = -2, wideEnd = -2;
    HRESULT singleStatus = ZEMKovexNumberTokensPeer::ReadFloat(text, start, &single, singleEnd);
    HRESULT wideStatus = ZEMKovexNumberTokensPeer::ReadDouble(text, start, &wide, wideEnd);
    Check(singleStatus == wideStatus && singleEnd == wideEnd);
    if (singleEnd < 0) break;
    Check(singleEnd >= start);
    start = singleEnd + 1;
  }
}

template <typename T, typename Next>
void WalkVizList(std::string_view text, Next next) {
  ZEMVizNumberList list(text);
  size_t bound = list.MaxTokensLeft(), read = 0;
  T value{};
  int outcome;
  while ((outcome = next(list, value)) == 1) ++read;
  Check(read <= bound && (outcome == 0 || outcome == -1));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ZEMUnicodeString text(reinterpret_cast<const char*>(data), size);
  WalkParserTokens(text);

  double real = 0;
  if (ZEMVizReadReal(bytes, real)) Check(std::isfinite(real));
  uint32_t index = 0;
  ZEMVizReadUnsigned(bytes, index);
  WalkVizList<float>(bytes, [](ZEMVizNumberList& list, float& value) { return list.NextReal(value); });
  WalkVizList<uint32_t>(bytes, [](ZEMVizNumberList& list, uint32_t& value) { return list.NextIndex(value); });

  ZEMRawCollint values;
  HRESULT listed = ZEMKovexLightTranslatorServices::TranslateIntegerList(text, values);
  Check(listed == S_OK ? values.Size() > 0 : values.Size() == 0);

  int whole = 0;
  unsigned int natural = 0;
  double number = 0;
  text.ConvertToNum(&whole);
  text.ConvertToNum(&natural);
  text.ConvertToNum(&number);
  return 0;
}
