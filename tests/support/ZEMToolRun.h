// Test helpers for the kovex tool: runs the built tool as a user does, with
// its standard output and error captured, and packs Kovex archives for it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZEMTestArchive.h"

struct ZEMToolRun {
  int exitStatus = -1;  // -1 when the tool did not end normally or was not built
  std::string out;
  std::string err;
};

// Whether the test binary was built with the tool; tests skip without it.
bool ZEMToolAvailable();

// The packed sample archive, single-quoted for the shell; empty when it was not built.
std::string ZEMToolSample();

// The text single-quoted for the shell.
std::string ZEMShellQuote(const std::string& text);

// Runs "kovex ARGUMENTS" (shell words, quoted by the caller), capturing into files of folder.
ZEMToolRun ZEMRunTool(const ZEMTestFolder& folder, const std::string& arguments);

// An entry stamped with the fixed time the tool tests use, ZEMTestEntryTime.
ZEMTestEntry ZEMToolEntry(const std::string& name, const std::string& bytes);

// Writes folder/NAME: a manifest naming "Root.kovex", that document, then the extra entries.
std::string ZEMWriteToolArchive(const ZEMTestFolder& folder, const std::string& name, const std::string& document,
                                const std::vector<ZEMTestEntry>& extra = {});

// Writes folder/plant.kovex: a manifest naming "Plant.kovex", then that document.
std::string ZEMWritePlantArchive(const ZEMTestFolder& folder, const std::string& document);

// A suite that runs the tool: skipped when the tool was not built, with a
// folder of its own for archives and captured output.
class ZEMToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  ZEMToolRun Run(const std::string& arguments) { return ZEMRunTool(_Folder, arguments); }

  ZEMTestFolder _Folder;
};
