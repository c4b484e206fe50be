// ZEMCodePage::ConvertFromBase64: the RFC 4648 vectors and strict refusal of malformed input.
#include "ZEMCodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {
// Decodes text; the status, and the bytes as a string (freed here).
HRESULT Decode(const char* text, std::string& bytes, bool& nullBuffer) {
  unsigned char* buffer = reinterpret_cast<unsigned char*>(1);
  unsigned int length = 99;
  HRESULT status = ZEMCodePage::ConvertFromBase64(text, buffer, length);
  nullBuffer = buffer == nullptr;
  bytes.assign(reinterpret_cast<const char*>(buffer ? buffer : reinterpret_cast<const unsigned char*>("")), length);
  std::free(buffer);
  return status;
}
}  // namespace

// RFC 4648 section 10 test vectors, plus binary bytes.
TEST(ZEMCodePage, Rfc4648Vectors) {
  struct Case {
    const char* text;
    std::string want;
  };
  const Case kCases[] = {
      {"", ""},           {"Zg==", "f"},         {"Zm8=", "fo"},         {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"},
      {"AP8A/w==", std::string("\x00\xff\x00\xff", 4)}, {"+/+/", "\xfb\xff\xbf"},
  };
  for (const Case& c : kCases) {
    std::string bytes;
    bool nullBuffer;
    EXPECT_EQ(Decode(c.text, bytes, nullBuffer), S_OK) << c.text;
    EXPECT_EQ(bytes, c.want) << c.text;
  }
}

// Line breaks and blanks, as XML wraps long values, are skipped.
TEST(ZEMCodePage, BlanksAndLineBreaksSkipped) {
  std::string bytes;
  bool nullBuffer;
  EXPECT_EQ(Decode("Zm9v\r\nYmFy\n", bytes, nullBuffer), S_OK);
  EXPECT_EQ(bytes, "foobar");
  EXPECT_EQ(Decode("  Zm 9v\tYg= =  ", bytes, nullBuffer), S_OK);
  EXPECT_EQ(bytes, "foob");
  EXPECT_EQ(Decode(" \n ", bytes, nullBuffer), S_OK);
  EXPECT_TRUE(nullBuffer);
  EXPECT_EQ(bytes, "");
}

// Malformed texts give E_INVALIDARG, no buffer and length 0.
TEST(ZEMCodePage, MalformedRefused) {
  const char* kTexts[] = {
      "Zm9v!",  "Zm9-", "Zm9_", "Zm\x01v", "Zm9v\xc3\xa9", // characters outside the alphabet
      "Z", "Zm", "Zm9", "Zm9vY", "Zm9vYm",             // not whole quanta
      "Zg==Zm9v", "Z=g=", "Zm=v", "=Zm9", "====", "Zg===", "Z===", // padding not at the end
      "Zh==", "Zm9=", "Zm+=", "AB==",                  // non-zero unused bits
  };
  for (const char* text : kTexts) {
    std::string bytes;
    bool nullBuffer = false;
    EXPECT_EQ(Decode(text, bytes, nullBuffer), E_INVALIDARG) << text;
    EXPECT_TRUE(nullBuffer) << text;
    EXPECT_EQ(bytes, "") << text;
  }
  unsigned char* buffer = reinterpret_cast<unsigned char*>(1);
  unsigned int length = 5;
  EXPECT_EQ(ZEMCodePage::ConvertFromBase64(nullptr, buffer, length), E_INVALIDARG);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(length, 0u);
}
