// The kovex tool's conventions: exit statuses, the verb list, suggestions
// for typos, --version, range errors in words, error lines that carry the
// cause, refusing to write over the input, warnings on the standard error,
// control characters escaped on a terminal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ZEMToolRun.h"

namespace {
using Json = nlohmann::json;

// Whether text is "kovex N.N.N" and a line end.
bool IsVersionLine(const std::string& text) {
  // compare yields non-zero for a text shorter than the prefix, so short output is turned away
  // here and the loop below can start right after the prefix.
  const std::string prefix = "kovex ";
  if (text.compare(0, prefix.size(), prefix) != 0 || text.empty() || text.back() != '\n') return false;
  int dots = 0;
  bool digit = false;
  // The bound i + 1 leaves out the final line end, which has been checked already.
  for (size_t i = prefix.size(); i + 1 < text.size(); ++i) {
    // A point counts only straight after a digit; otherwise it falls through to the last branch
    // and fails. "1.12.3" gives two points and ends on a digit, while "1..2" is refused at its
    // second point.
    if (text[i] == '.' && digit) {
      ++dots;
      digit = false;
    } else if (text[i] >= '0' && text[i] <= '9') {
      digit = true;
    } else {
      return false;
    }
  }
  // The digit flag is still false after a closing point, so "1.2." fails although it has two
  // points.
  return dots == 2 && digit;
}

// Whether text holds a number with nine or more decimals, the mark of float noise.
bool HasLongDecimals(const std::string& text) {
  // Counts the digits since the last decimal point. 0.85 reaches 2 and passes by;
  // 0.8500000238418579 reaches 9 on the way and returns true.
  size_t run = 0;
  bool afterPoint = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') {
      afterPoint = true;
      run = 0;
    } else if (afterPoint && c >= '0' && c <= '9') {
      if (++run >= 9) return true;
    } else {
      // Any other character ends the number, so digits of the next value do not add to this run.
      afterPoint = false;
    }
  }
  return false;
}

// Adds nothing of its own but the suite name; Run and _Folder come from ZEMToolTest.
class KovexConventionsTest : public ZEMToolTest {};

// The instance name holds ESC ] 0 ; text BEL, the sequence with which a program sets a terminal's
// window title. Printed raw on a terminal it would be obeyed instead of shown.
const char* const kNamedRoot =
    "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>"
    "<Reference3D id='1' name='Root'/><Reference3D id='2' name='Part'/>"
    "<Instance3D id='3' name='evil\x1b]0;owned\x07name'><IsAggregatedBy>1</IsAggregatedBy>"
    "<IsInstanceOf>2</IsInstanceOf></Instance3D></ProductStructure></Model_KOVEX>";
}  // namespace

// Usage errors exit 2 with the reason and a way on; help and --version exit 0 on the standard output.
TEST_F(KovexConventionsTest, UsageErrorsAndHelp) {
  std::string sample = ZEMToolSample();
  struct Case {
    std::string arguments;
    int exit;
    std::string out;  // a text the standard output holds ("" for empty)
    std::string err;  // a text the standard error holds ("" for empty)
  };
  // A near miss gets a suggestion, while 'frobnicate' resembles no verb and is sent to --help.
  // Zero and a word share one message for --depth, and inf is refused although common number
  // parsers accept it. The verb list goes to the standard error when no verb is given, but to the
  // standard output when help is asked for.
  const Case cases[] = {
      {"", 2, "", "Subcommands:\n  check"},
      {"inf x", 2, "", "kovex: 'inf' is not a kovex verb\nDid you mean 'kovex info'?"},
      {"frobnicate", 2, "", "kovex: 'frobnicate' is not a kovex verb\nRun 'kovex --help' for the list of verbs.\n"},
      {"--verison", 2, "", "kovex: unknown option --verison\nDid you mean --version?"},
      {"tree " + sample + " --dpth 2", 2, "", "kovex: tree: unknown option --dpth\nDid you mean --depth?"},
      {"tree " + sample + " --depth 0", 2, "",
       "kovex: --depth: 0 is not allowed: give a whole number of 1 or more\n"},
      {"tree " + sample + " --depth lots", 2, "",
       "kovex: --depth: lots is not allowed: give a whole number of 1 or more\n"},
      {"export " + sample + " -o x.glb --unit-scale 0", 2, "",
       "kovex: --unit-scale: 0 is not allowed: give a number above 0\n"},
      {"export " + sample + " -o x.glb --unit-scale inf", 2, "",
       "kovex: --unit-scale: inf is not allowed: give a number above 0\n"},
      {"info", 2, "", "FILE is required"},
      {"help", 0, "Subcommands:\n  check", ""},
      {"help tree", 0, "--depth", ""},
      {"tree --help", 0, "--depth", ""},
  };
  for (const Case& c : cases) {
    ZEMToolRun run = Run(c.arguments);
    EXPECT_EQ(run.exitStatus, c.exit) << c.arguments << "\n" << run.err;
    // Empty needs its own comparison: searching for an empty text succeeds in any output, so find
    // would let stray output pass. The same holds for err below.
    if (c.out.empty())
      EXPECT_EQ(run.out, "") << c.arguments;
    else
      EXPECT_NE(run.out.find(c.out), std::string::npos) << c.arguments << "\n" << run.out;
    if (c.err.empty())
      EXPECT_EQ(run.err, "") << c.arguments;
    else
      EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
  }
  ZEMToolRun version = Run("--version");
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_TRUE(IsVersionLine(version.out)) << version.out;
}

// Each file that does not open says why, on one line: "kovex: FILE: open failed: STATUS: CAUSE".
TEST_F(KovexConventionsTest, OpenFailuresCarryTheCause) {
  std::string good = ZEMWriteToolArchive(_Folder, "good.kovex",
                                         "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header>"
                                         "<ProductStructure root='1'><Reference3D id='1' name='R'/>"
                                         "</ProductStructure></Model_KOVEX>");
  std::string bytes = ZEMReadTestFile(good);
  // A ZIP archive keeps its directory at the end, so the first half still begins like an archive
  // but can no longer be read as one.
  ZEMWriteTestFile(_Folder.File("truncated.kovex"), bytes.substr(0, bytes.size() / 2));
  ZEMWriteTestFile(_Folder.File("empty.kovex"), "");
  ZEMWriteTestFile(_Folder.File("Typo.kovex"), "<Model_KOVEX>\n  <Header>\n    <SchemaVersion>4.2</SchemaVersion>\n"
                                               "  </Headr>\n</Model_KOVEX>\n");
  ZEMWriteTestArchive(_Folder.File("other.zip"), {ZEMToolEntry("readme.txt", "not a product")});
  // The folder bears the .kovex ending, so its name gives no hint and the cause has to come from
  // what the path is.
  ASSERT_EQ(std::system(("mkdir " + ZEMShellQuote(_Folder.File("folder.kovex"))).c_str()), 0);
  struct Case {
    std::string file;
    std::string cause;
  };
  const Case cases[] = {
      {"missing.kovex", "No such file or directory"},
      {"folder.kovex", "root document unreadable: is a directory"},
      {"other.zip", "root document unreadable: the archive has no Manifest.xml naming a root document, and no "
                    "entry 'other.zip'"},
      {"truncated.kovex", "root document unreadable: begins as a ZIP archive but does not read as one (truncated "
                          "or damaged?): " + _Folder.File("truncated.kovex") + ": Not a zip archive"},
      {"empty.kovex", "root document unreadable: empty.kovex: empty (0 bytes)"},
      {"Typo.kovex", "root document unreadable: Typo.kovex line 4 column 5 (byte 68): Start-end tags mismatch"},
  };
  for (const Case& c : cases) {
    std::string path = _Folder.File(c.file);
    ZEMToolRun run = Run("info " + ZEMShellQuote(path));
    EXPECT_EQ(run.exitStatus, 1) << c.file;
    EXPECT_EQ(run.out, "") << c.file;
    // Comparing the whole standard error shows that there is one line and nothing after it.
    EXPECT_EQ(run.err, "kovex: " + path + ": open failed: " + c.cause + "\n");
  }
}

// Writes that fail say why; an output naming the input is refused and the input kept.
TEST_F(KovexConventionsTest, WritesSayWhyAndNeverReplaceTheInput) {
  if (ZEMToolSample().empty()) GTEST_SKIP() << "built without the sample";
  // Works on a copy, so that if the refusal ever breaks, the copy is overwritten and not the
  // sample other tests read.
  std::string copy = _Folder.File("copy.kovex");
  ASSERT_EQ(std::system(("cp " + ZEMToolSample() + " " + ZEMShellQuote(copy)).c_str()), 0);
  std::string before = ZEMReadTestFile(copy);
  std::string noFolder = _Folder.File("no/such/folder/out.glb");
  struct Case {
    std::string arguments;
    std::string err;
  };
  // The second row spells the same file through "/./", which a plain comparison of the two path
  // texts would miss. The message repeats each path as it was typed.
  const Case cases[] = {
      {"export " + ZEMShellQuote(copy) + " -o " + ZEMShellQuote(copy),
       "kovex: " + copy + ": write failed: it is the input " + copy + "; choose another output\n"},
      {"export " + ZEMShellQuote(copy) + " -o " + ZEMShellQuote(_Folder.Path() + "/./copy.kovex"),
       "kovex: " + _Folder.Path() + "/./copy.kovex: write failed: it is the input " + copy + "; choose another output\n"},
      {"rep " + ZEMShellQuote(copy) + " 7 -o " + ZEMShellQuote(copy),
       "kovex: " + copy + ": write failed: it is the input " + copy + "; choose another output\n"},
      {"export " + ZEMShellQuote(copy) + " -o " + ZEMShellQuote(noFolder),
       "kovex: " + noFolder + ": write failed: No such file or directory\n"},
      {"rep " + ZEMShellQuote(copy) + " 7 -o " + ZEMShellQuote(noFolder),
       "kovex: " + noFolder + ": write failed: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    ZEMToolRun run = Run(c.arguments);
    EXPECT_EQ(run.exitStatus, 1) << c.arguments;
    EXPECT_EQ(run.err, c.err);
  }
  // Checked once after all the rows, so damage done by any of them shows.
  EXPECT_EQ(ZEMReadTestFile(copy), before);
}

// The report goes to the standard output, warnings to the standard error.
TEST_F(KovexConventionsTest, WarningsGoToTheStandardError) {
  if (ZEMToolSample().empty()) GTEST_SKIP() << "built without the sample";
  ZEMToolRun run = Run("export " + ZEMToolSample() + " -o " + ZEMShellQuote(_Folder.File("s.glb")) + " --json");
  EXPECT_EQ(run.exitStatus, 0) << run.err;  // the skipped one is a technological representation
  // Parsing the whole standard output also proves that no warning text got mixed into the report.
  Json report = Json::parse(run.out);
  EXPECT_EQ(report["skipped"].size(), 1u);
  EXPECT_NE(run.err.find(": warning: skipped ReferenceRep [9]: no document type this reader converts is known for "
                         "'urn:KOVEX:TechRep:loc:200'\n"),
            std::string::npos)
      << run.err;
}

// A plain document reads its meshes beside itself from any directory, and a
// name leaving its folder is refused.
TEST_F(KovexConventionsTest, PlainDocumentFromAnotherDirectory) {
#if defined(ZEM_KOVEX_EXAMPLES)
  ZEMToolRun run = Run("reps " + ZEMShellQuote(std::string(ZEM_KOVEX_EXAMPLES) + "/product/Gripper.kovex") + " --json");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  Json reps = Json::parse(run.out)["reps"];
  // A representation counts as read when its entry has a "size"; one without it does not fail by
  // itself but lowers the count.
  int read = 0;
  for (const Json& rep : reps)
    if (rep.contains("size")) ++read;
  EXPECT_EQ(read, 5) << run.out;
#endif
  // The file exists and "../outside.xml" leads to it from doc, so the refusal below cannot come
  // from a missing file.
  ZEMWriteTestFile(_Folder.File("outside.xml"), "<x/>");
  ASSERT_EQ(std::system(("mkdir " + ZEMShellQuote(_Folder.File("doc"))).c_str()), 0);
  ZEMWriteTestFile(_Folder.File("doc/Doc.kovex"),
                   "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>"
                   "<Reference3D id='1' name='R'/><ReferenceRep id='2' name='Mesh' format='Tessellated' "
                   "version='1.0' associatedFile='urn:KOVEX:../outside.xml'/></ProductStructure></Model_KOVEX>");
  ZEMToolRun refused = Run("rep " + ZEMShellQuote(_Folder.File("doc/Doc.kovex")) + " 2 -o " +
                           ZEMShellQuote(_Folder.File("out.lumo")));
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.err, "kovex: " + _Folder.File("doc/Doc.kovex") +
                             ": representation of ReferenceRep 2 failed: reading the XML entry failed: "
                             "'../outside.xml' leaves the folder " + _Folder.File("doc") + "\n");
}

// On a terminal, control characters of a document's names are shown escaped;
// into a file they pass as they are.
TEST_F(KovexConventionsTest, ControlCharactersEscapedOnATerminal) {
#if defined(ZEM_KOVEX_TOOL)
  // script(1) runs a command on a pseudo-terminal and records what appears there; a plain redirect
  // would make the tool see a file.
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
  std::string archive = ZEMWriteToolArchive(_Folder, "evil.kovex", kNamedRoot);
  std::string shown = _Folder.File("terminal.txt");
  // Quoted twice: the inner quotes protect the tool and archive paths in the shell that script
  // starts, the outer ones hand it the whole command as one argument. The option -e passes on the
  // tool's exit status, which the ASSERT below relies on.
  std::string command = "script -qec " +
                        ZEMShellQuote(ZEMShellQuote(ZEM_KOVEX_TOOL) + " tree " + ZEMShellQuote(archive)) + " " +
                        ZEMShellQuote(shown) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string terminal = ZEMReadTestFile(shown);
  EXPECT_NE(terminal.find("evil\\x1B]0;owned\\x07name"), std::string::npos) << terminal;
  // No ESC may appear anywhere in the recording, not just inside the name.
  EXPECT_EQ(terminal.find('\x1b'), std::string::npos);

  ZEMToolRun piped = Run("tree " + ZEMShellQuote(archive));
  EXPECT_NE(piped.out.find("evil\x1b]0;owned\x07name"), std::string::npos) << piped.out;
#else
  GTEST_SKIP() << "built without the kovex tool";
#endif
}

// JSON carries every control character escaped, DEL and the C1 controls too,
// and reads back as the name the document gives.
TEST_F(KovexConventionsTest, JsonEscapesEveryControlCharacter) {
  // The literal is split after \x7f, \x9b and \xa0 because a hex escape takes in all hex digits
  // that follow: "\x7fc" would be one escape. C2 9B is U+009B in UTF-8, a C1 control; C2 A0 is
  // U+00A0, a no-break space and no control.
  const std::string name = "a\x1b[2Jb\x7f" "c\xc2\x9b" "2Jd\xc2\xa0" "e";
  std::string archive = ZEMWriteToolArchive(
      _Folder, "controls.kovex",
      "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>"
      "<Reference3D id='1' name='" + name + "'/></ProductStructure></Model_KOVEX>");
  ZEMToolRun run = Run("show " + ZEMShellQuote(archive) + " 1 --json");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("a\\u001b[2Jb\\u007fc\\u009b2Jd\xc2\xa0" "e"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x7f'), std::string::npos);
  EXPECT_EQ(run.out.find("\xc2\x9b"), std::string::npos);
  // Parsing undoes the escapes, so the name must come back byte for byte.
  EXPECT_EQ(Json::parse(run.out)["name"], name);
}

// Floats go into JSON in their shortest form: 0.85, not 0.8500000238418579.
TEST_F(KovexConventionsTest, JsonFloatsInShortestForm) {
#if defined(ZEM_KOVEX_PRODUCT)
  ZEMToolRun run = Run("session " + ZEMShellQuote(ZEM_KOVEX_PRODUCT) + " --json");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  Json report = Json::parse(run.out);
  // The parsed numbers are compared as doubles: 0.8500000238418579 is a different double from 0.85
  // and would fail here.
  EXPECT_EQ(report["background"], Json::array({0.85, 0.88, 0.92}));
  // Looks through the whole output, so floats outside the background are covered too.
  EXPECT_FALSE(HasLongDecimals(run.out)) << run.out;
#else
  GTEST_SKIP() << "built without the product example";
#endif
}
