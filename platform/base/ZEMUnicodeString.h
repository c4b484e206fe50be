// ZEMUnicodeString: the text type of every layer. Stored as UTF-8; every
// position and length counts characters (code points), never bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class ZEMUnicodeString {
 public:
  // Search modes of SearchSubString.
  enum SearchMode {
    SearchForward = 1,   // first occurrence at or after start
    SearchBackward = 2,  // last occurrence that begins at or before start
  };

  ZEMUnicodeString() = default;
  ZEMUnicodeString(const char* utf8);  // NOLINT: implicit on purpose; null reads as empty
  ZEMUnicodeString(const char* utf8, size_t bytes);
  ZEMUnicodeString(std::string_view utf8);  // NOLINT
  ZEMUnicodeString(std::string&& utf8);     // NOLINT
  ZEMUnicodeString(const ZEMUnicodeString&) = default;
  ZEMUnicodeString(ZEMUnicodeString&&) noexcept = default;
  ZEMUnicodeString& operator=(const ZEMUnicodeString&) = default;
  ZEMUnicodeString& operator=(ZEMUnicodeString&&) noexcept = default;
  ZEMUnicodeString& operator=(const char* utf8);
  ~ZEMUnicodeString() = default;

  // Number of characters; 0 for the empty text.
  int GetLengthInChar() const { return _Chars; }
  bool IsEmpty() const { return _Text.empty(); }

  // Index of an occurrence of text, or -1. A start below 0 counts as 0; an
  // empty text is never found.
  int SearchSubString(const ZEMUnicodeString& text, int start = 0,
                      int mode = SearchForward) const;

  // The characters [start, start + length) clipped to the text: arguments
  // outside the text give the part that lies inside it, possibly empty.
  ZEMUnicodeString SubString(int start, int length) const;

  // Replaces every non-overlapping occurrence of from, left to right;
  // answers the number of replacements. An empty from replaces nothing.
  int ReplaceSubString(const ZEMUnicodeString& from, const ZEMUnicodeString& to);

  // Non-zero when both texts are equal, 0 when they differ.
  int Compare(const ZEMUnicodeString& other) const { return _Text == other._Text ? 1 : 0; }
  bool operator==(const ZEMUnicodeString& other) const { return _Text == other._Text; }
  bool operator==(const char* other) const { return _Text == (other ? other : ""); }

  // Reads one number in the manner of sscanf in the "C" locale, whatever the
  // process locale: leading blanks skipped, trailing characters ignored.
  // Formats: "%d" into int, "%u" into unsigned, "%le" (or "%lf", "%lg") into
  // double. Answers 1 when a number was read, 0 when the text holds none (or
  // one that does not fit the target, or a format that does not suit it), -1
  // when the text is empty or only blanks. The target is written only when 1
  // is answered.
  int ConvertToNum(int* target, const char* format = "%d") const;
  int ConvertToNum(unsigned int* target, const char* format = "%u") const;
  int ConvertToNum(double* target, const char* format = "%le") const;

  // 32-bit FNV-1a hash of the UTF-8 bytes; equal texts hash equally.
  unsigned int ComputeHashKey() const;

  // The UTF-8 bytes, NUL-terminated; valid until the text changes.
  const char* ConvertToChar() const { return _Text.c_str(); }
  const std::string& Utf8() const { return _Text; }
  size_t GetLengthInByte() const { return _Text.size(); }

  ZEMUnicodeString& Append(const ZEMUnicodeString& other);
  ZEMUnicodeString& operator+=(const ZEMUnicodeString& other) { return Append(other); }
  friend ZEMUnicodeString operator+(const ZEMUnicodeString& a, const ZEMUnicodeString& b);

  // The shared empty text, for operations that hand out a reference to nothing.
  static const ZEMUnicodeString& Empty();

 private:
  void Recount();
  size_t ByteOffset(int charIndex) const;
  int CharIndex(size_t byteOffset) const;

  std::string _Text;
  int _Chars = 0;
};

struct ZEMUnicodeStringHash {
  size_t operator()(const ZEMUnicodeString& s) const { return s.ComputeHashKey(); }
};
