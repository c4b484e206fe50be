// The tool's path and the sample's come from the build as ZEM_KOVEX_TOOL and ZEM_KOVEX_SAMPLE.
#include "ZEMToolRun.h"

#include <sys/wait.h>

#include <cstdlib>

bool ZEMToolAvailable() {
#if defined(ZEM_KOVEX_TOOL)
  return true;
#else
  return false;
#endif
}

std::string ZEMToolSample() {
#if defined(ZEM_KOVEX_SAMPLE)
  return ZEMShellQuote(ZEM_KOVEX_SAMPLE);
#else
  return "";
#endif
}

std::string ZEMShellQuote(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ZEMToolRun ZEMRunTool(const ZEMTestFolder& folder, const std::string& arguments) {
  ZEMToolRun run;
#if defined(ZEM_KOVEX_TOOL)
  // Every run in a folder uses the same two files; their content is copied into the result before
  // a later run overwrites them.
  std::string out = folder.File("tool-out.txt"), err = folder.File("tool-err.txt");
  std::string command =
      ZEMShellQuote(ZEM_KOVEX_TOOL) + " " + arguments + " >" + ZEMShellQuote(out) + " 2>" + ZEMShellQuote(err);
  int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code, so the code has to be extracted.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ZEMReadTestFile(out);
  run.err = ZEMReadTestFile(err);
#else
  (void)folder;
  (void)arguments;
#endif
  return run;
}

ZEMTestEntry ZEMToolEntry(const std::string& name, const std::string& bytes) { return ZEMTimedTestEntry(name, bytes); }

namespace {

// Writes folder/NAME: a manifest naming root, that document, then the extra entries.
std::string WriteArchive(const ZEMTestFolder& folder, const std::string& name, const std::string& root,
                         const std::string& document, const std::vector<ZEMTestEntry>& extra) {
  // The root name goes into the manifest unescaped, which suits the fixed names the two callers
  // pass.
  std::vector<ZEMTestEntry> entries = {
      ZEMToolEntry("Manifest.xml", "<Manifest><Root>" + root + "</Root></Manifest>"), ZEMToolEntry(root, document)};
  // Extra entries keep their own times. One named like the manifest or the root replaces it,
  // because ZEMWriteTestArchive adds with ZIP_FL_OVERWRITE.
  entries.insert(entries.end(), extra.begin(), extra.end());
  std::string path = folder.File(name);
  ZEMWriteTestArchive(path, entries);
  return path;
}

}  // namespace

std::string ZEMWriteToolArchive(const ZEMTestFolder& folder, const std::string& name, const std::string& document,
                                const std::vector<ZEMTestEntry>& extra) {
  return WriteArchive(folder, name, "Root.kovex", document, extra);
}

std::string ZEMWritePlantArchive(const ZEMTestFolder& folder, const std::string& document) {
  return WriteArchive(folder, "plant.kovex", "Plant.kovex", document, {});
}

void ZEMToolTest::SetUp() {
  // A skip in SetUp keeps the test body from running, so the exit status of -1 from a missing tool
  // is not mistaken for a failure.
  if (!ZEMToolAvailable()) GTEST_SKIP() << "built without the kovex tool";
}
