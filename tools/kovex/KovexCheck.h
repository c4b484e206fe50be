// What `kovex check` verifies, as a function for other front ends: every
// entry read whole with its CRC checked, every XML entry parsed, every
// entry the documents name present, every representation converted, every
// reference resolved, no cycle, and the integrity certificate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KovexOccurrenceWalk.h"
#include "ZEMStatusNames.h"

class ZEMKovexParser;

// One finding: where (an entry, an entity "Instance3D Arm.1 [10]", the
// certificate, the file) and what is wrong there. Warnings are worth
// knowing but do not make the document wrong.
struct KovexCheckProblem {
  std::string place;
  std::string problem;
  bool warning = false;
};

// The certificate check's outcome: "passed", "failed", "switched off",
// "not applicable" (schema below 4), "not checked" (the document did not open).
struct KovexIntegrity {
  std::string outcome = "not checked";
  bool hasCertificate = false, hasKovexEntry = false;
  int64_t certificateTime = 0, newestEntryTime = 0;
  int techRepElements = 0;  // what a failed certificate leaves out
};

struct KovexDangling {
  const char* kind;
  KovexEntity entity;
  std::string reason;
};

struct KovexCheckReport {
  std::string file;
  bool opened = false;
  HRESULT openStatus = S_OK;
  std::string openError;   // "WORDS: DETAIL" when the document did not open
  std::string openDetail;  // the DETAIL alone
  unsigned short major = 0, minor = 0;
  std::string schema = "unknown";  // "supported", "newer minor version than this reader knows", "not supported"
  KovexIntegrity integrity;
  int entries = 0;           // archive entries read whole
  int xmlEntries = 0;        // of them, parsed as XML
  int representations = 0;   // ReferenceReps whose representation converted
  std::vector<KovexDangling> dangling;
  std::vector<KovexCycleEdge> cycles;
  std::vector<KovexCheckProblem> problems;  // warnings included, flagged

  // Nothing wrong: the document opened and no finding but warnings.
  bool Ok() const;
};

// Checks the archive or plain document at path. Never throws.
KovexCheckReport KovexCheckDocument(const std::string& path);

// Runs the certificate check on an opened document, whatever it holds.
KovexIntegrity KovexCheckIntegrity(ZEMKovexParser& parser, unsigned short major);
