// The view verb of the kovex tool: the page it writes holds the viewer and
// the product, nothing it would fetch; its command line refuses what it
// cannot do. What the page shows is checked in a browser by the CI step
// .ci/steps/50-viewer.sh.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "ZEMToolRun.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// The bytes of base64 text; false on a character or a length base64 does not have.
bool DecodeBase64(const std::string& text, std::string& bytes) {
  auto digit = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  if (text.size() % 4) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 4) {
    int pad = (text[i + 3] == '=') + (text[i + 2] == '=');
    if (pad && i + 4 != text.size()) return false;
    uint32_t value = 0;
    for (size_t k = 0; k < 4; ++k) {
      int d = k >= 4 - static_cast<size_t>(pad) ? 0 : digit(text[i + k]);
      if (d < 0) return false;
      value = value << 6 | static_cast<uint32_t>(d);
    }
    bytes += static_cast<char>(value >> 16);
    if (pad < 2) bytes += static_cast<char>(value >> 8 & 0xff);
    if (pad < 1) bytes += static_cast<char>(value & 0xff);
  }
  return true;
}

// The text of the page's element with the given id.
std::string ElementText(const std::string& page, const std::string& id) {
  size_t at = page.find("id=\"" + id + "\"");
  if (at == std::string::npos) return {};
  size_t start = page.find('>', at) + 1;
  return page.substr(start, page.find("</script>", start) - start);
}

class ZEMKovexViewVerbTest : public ZEMToolTest {};

TEST_F(ZEMKovexViewVerbTest, WritesOnePageHoldingTheProduct) {
  if (ZEMToolSample().empty()) GTEST_SKIP() << "the sample archive was not built";
  std::string page = _Folder.File("sample.html");
  ZEMToolRun run = Run("view " + ZEMToolSample() + " -o " + ZEMShellQuote(page));
  if (run.err.find("built without the viewer page") != std::string::npos) GTEST_SKIP() << run.err;
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("sample.html: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("open it in a web browser"), std::string::npos) << run.out;

  std::string html = ReadAll(page);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(html.find("@KOVEX_MODEL_BASE64@"), std::string::npos);
  // Nothing the browser would load from elsewhere: no script or style sheet by address.
  EXPECT_EQ(html.find("<script src"), std::string::npos);
  EXPECT_EQ(html.find("<link rel=\"stylesheet\""), std::string::npos);
  EXPECT_NE(html.find("id=\"kovex-modules\""), std::string::npos);

  // The product: a whole glTF binary, base64.
  std::string glb;
  ASSERT_TRUE(DecodeBase64(ElementText(html, "kovex-model"), glb));
  ASSERT_GE(glb.size(), 12u);
  EXPECT_EQ(glb.substr(0, 4), "glTF");
  uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(glb[8 + static_cast<size_t>(i)]);
  EXPECT_EQ(length, glb.size());
}

// What the verb refuses, and that it writes no page then.
TEST_F(ZEMKovexViewVerbTest, RefusesWhatItCannotDo) {
  if (ZEMToolSample().empty()) GTEST_SKIP() << "the sample archive was not built";
  std::string page = ZEMShellQuote(_Folder.File("refused.html"));
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"view " + ZEMToolSample(), "either -o PAGE.html or --serve"},
      {"view " + ZEMToolSample() + " -o " + page + " --serve", "excludes"},
      {"view " + ZEMToolSample() + " -o " + page + " --port 8000", "requires --serve"},
      {"view " + ZEMToolSample() + " --serve --port 70000", "65535"},
      {"view " + ZEMShellQuote(_Folder.File("missing.kovex")) + " -o " + page, "open failed"},
  };
  for (const Case& test : cases) {
    ZEMToolRun run = Run(test.arguments);
    if (run.err.find("built without the viewer page") != std::string::npos) GTEST_SKIP() << run.err;
    EXPECT_NE(run.exitStatus, 0) << test.arguments;
    EXPECT_NE(run.err.find(test.message), std::string::npos) << test.arguments << "\n" << run.err;
    EXPECT_FALSE(Exists(_Folder.File("refused.html"))) << test.arguments;
  }
}

}  // namespace
