// kovex pack: a folder (or files) into an archive with a fresh integrity
// certificate, that check then passes; refusals in words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "ZEMToolRun.h"

namespace {
using Json = nlohmann::json;

class KovexPackVerbTest : public ZEMToolTest {
 protected:
  // folder/src: a manifest, its root document, a mesh, a stale certificate and a nested file.
  std::string WriteSources() {
    std::string src = _Folder.File("src");
    EXPECT_EQ(std::system(("mkdir -p " + ZEMShellQuote(src + "/more")).c_str()), 0);
    ZEMWriteTestFile(src + "/Manifest.xml", "<Manifest><Root>Doc.kovex</Root></Manifest>");
    ZEMWriteTestFile(src + "/Doc.kovex",
                     "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>"
                     "<Reference3D id='1' name='Root'/>"
                     "<ReferenceRep id='2' name='Box' format='Tessellated' version='1.0' "
                     "associatedFile='urn:KOVEX:Box.xml'/></ProductStructure></Model_KOVEX>");
    ZEMWriteTestFile(src + "/Box.xml",
                     "<AssociatedXML name='Box'><Mesh><Positions count='3'>0 0 0  1 0 0  0 1 0</Positions>"
                     "<Face><Strip count='3'>0 1 2</Strip></Face></Mesh></AssociatedXML>");
    ZEMWriteTestFile(src + "/IntegrityCertificate.bin", std::string(13, '\0'));
    ZEMWriteTestFile(src + "/more/notes.txt", "packed by path");
    return src;
  }
};
}  // namespace

// A folder packs Manifest.xml first, then by name, nested files by relative path, and a fresh certificate.
TEST_F(KovexPackVerbTest, FolderPacksAndChecks) {
  std::string src = WriteSources();
  std::string out = _Folder.File("out.kovex");
  ZEMToolRun pack = Run("pack " + ZEMShellQuote(src) + " -o " + ZEMShellQuote(out));
  ASSERT_EQ(pack.exitStatus, 0) << pack.err;
  EXPECT_EQ(pack.out, "");
  ZEMToolRun check = Run("check " + ZEMShellQuote(out) + " --json");
  EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
  Json report = Json::parse(check.out);
  EXPECT_EQ(report["integrity"]["outcome"], "passed");
  EXPECT_EQ(report["representations"], 1);
  EXPECT_EQ(report["entries"]["read"], 5);

  std::string bytes = ZEMReadTestFile(out);
  size_t manifest = bytes.find("Manifest.xml"), box = bytes.find("Box.xml"), doc = bytes.find("Doc.kovex");
  EXPECT_LT(manifest, box);
  EXPECT_LT(box, doc);
  EXPECT_NE(bytes.find("more/notes.txt"), std::string::npos);
}

// A given time makes the same bytes every time.
TEST_F(KovexPackVerbTest, FixedTimeIsReproducible) {
  std::string src = WriteSources();
  std::string a = _Folder.File("a.kovex"), b = _Folder.File("b.kovex");
  ASSERT_EQ(Run("pack " + ZEMShellQuote(src) + " -o " + ZEMShellQuote(a) + " --time 1704067200").exitStatus, 0);
  ASSERT_EQ(Run("pack " + ZEMShellQuote(src) + " -o " + ZEMShellQuote(b) + " --time 1704067200").exitStatus, 0);
  EXPECT_EQ(ZEMReadTestFile(a), ZEMReadTestFile(b));
  Json report = Json::parse(Run("check " + ZEMShellQuote(a) + " --json").out);
  EXPECT_EQ(report["integrity"]["certificate"]["seconds"], 1704067200);
}

TEST_F(KovexPackVerbTest, Refusals) {
  std::string src = WriteSources();
  struct Case {
    std::string arguments;
    std::string err;
  };
  const Case cases[] = {
      {"pack " + ZEMShellQuote(src + "/Box.xml") + " -o " + ZEMShellQuote(src + "/Box.xml"),
       "kovex: " + src + "/Box.xml: pack failed: the output is one of the sources; choose another name\n"},
      {"pack " + ZEMShellQuote(src) + " -o " + ZEMShellQuote(_Folder.File("x.kovex")) + " --time 100",
       "kovex: " + _Folder.File("x.kovex") +
           ": pack failed: --time 100 is outside what ZIP entries can carry (1980 to 2107, UTC)\n"},
      {"pack " + ZEMShellQuote(_Folder.File("nothing.xml")) + " -o " + ZEMShellQuote(_Folder.File("x.kovex")),
       "kovex: " + _Folder.File("nothing.xml") + ": read failed: No such file or directory\n"},
      {"pack " + ZEMShellQuote(src) + " -o " + ZEMShellQuote(_Folder.File("no/folder/x.kovex")),
       "kovex: " + _Folder.File("no/folder/x.kovex") + ": write failed: "},
  };
  for (const Case& c : cases) {
    ZEMToolRun run = Run(c.arguments);
    EXPECT_EQ(run.exitStatus, 1) << c.arguments;
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
  }
  EXPECT_EQ(ZEMReadTestFile(src + "/Box.xml").substr(0, 15), "<AssociatedXML ");
}

// A target that is no regular file (a pipe here, /dev/null or /dev/stdout
// alike) is written in place, not replaced by the renamed archive; a device
// that takes nothing (/dev/full) is a write failure with its cause.
TEST_F(KovexPackVerbTest, DeviceTargetWrittenInPlace) {
#if defined(ZEM_KOVEX_TOOL)
  std::string src = WriteSources();
  std::string plain = _Folder.File("plain.kovex"), pipe = _Folder.File("pipe.kovex"), copy = _Folder.File("copy.kovex");
  ASSERT_EQ(Run("pack " + ZEMShellQuote(src) + " -o " + ZEMShellQuote(plain) + " --time 1704067200").exitStatus, 0);
  // The reader gives up after a while, so that a tool that never opens the pipe fails the test, not hangs it.
  std::string command = "mkfifo " + ZEMShellQuote(pipe) + " && { timeout 60 cat " + ZEMShellQuote(pipe) + " >" +
                        ZEMShellQuote(copy) + " & " + ZEMShellQuote(ZEM_KOVEX_TOOL) + " pack " + ZEMShellQuote(src) +
                        " -o " + ZEMShellQuote(pipe) + " --time 1704067200 >/dev/null 2>&1; status=$?; wait; exit $status; }";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Checked before /dev/full is tried: a run as root would replace it otherwise.
  ASSERT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(ZEMReadTestFile(copy), ZEMReadTestFile(plain));
  if (std::filesystem::is_character_file("/dev/full")) {
    ZEMToolRun full = Run("pack " + ZEMShellQuote(src) + " -o /dev/full");
    EXPECT_EQ(full.exitStatus, 1);
    EXPECT_EQ(full.err, "kovex: /dev/full: write failed: No space left on device\n");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }
#endif
}
