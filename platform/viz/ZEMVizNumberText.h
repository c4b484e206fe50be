// Numbers written in XML texts: reals and indices, "C" notation whatever the
// process locale; a token without "." reads its "," as the decimal mark.
#pragma once

#include <cstdint>
#include <string_view>

// One real filling the whole text, blanks around it allowed; false for an
// empty text, trailing characters, or a value that is not finite.
bool ZEMVizReadReal(std::string_view text, double& value);
// One unsigned 32-bit number filling the whole text, blanks around allowed.
bool ZEMVizReadUnsigned(std::string_view text, uint32_t& value);

// Walks a list of numbers separated by blanks (space, tab, CR, LF).
class ZEMVizNumberList {
 public:
  explicit ZEMVizNumberList(std::string_view text) : _Text(text) {}
  // 1 with the next number, 0 at the end of the list, -1 for a token that is
  // not such a number (the walk then stays on it).
  int NextReal(float& value);
  int NextIndex(uint32_t& value);
  // An upper bound of the tokens left, for reserving memory by the text's size.
  size_t MaxTokensLeft() const { return (_Text.size() - _Next + 1) / 2; }

 private:
  bool NextToken(std::string_view& token);

  std::string_view _Text;
  size_t _Next = 0;
};
