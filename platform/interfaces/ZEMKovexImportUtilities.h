// State shared by every importer of the process.
#pragma once

#include <cstddef>

#include "ZEMKovexOccurrenceDictionary.h"
#include "ZEMUnicodeString.h"

// Limits of the occurrence numbering of one opened document. A few kilobytes
// of product structure can describe more occurrences than any memory holds
// (references instanced twice at each of 40 levels describe 2^41), so the
// numbering stops at whichever limit comes first; the opening still
// succeeds with the occurrences numbered so far and says so (the parser's
// GetOccurenceNumbering, the trace channel, the failure detail).
struct ZEMKovexNumberingBudget {
  // Occurrences one opening numbers.
  int occurrences = 1 << 22;
  // Bytes the keys of one opening may add to the occurrence dictionary, as
  // its KeyBytes() accounts them.
  size_t keyBytes = size_t(128) << 20;
};

class ZEMKovexImportUtilities {
 public:
  // Name of the root document of the archive last opened through a manifest.
  // Parsers write it through SetKovexProductFile; a host whose parsers run
  // on several threads reads it with GetKovexProductFile.
  static ZEMUnicodeString _KovexProductFile;
  static void SetKovexProductFile(const ZEMUnicodeString& name);
  static ZEMUnicodeString GetKovexProductFile();
  // Occurrence key text to occurrence number. The numbers the openings file
  // live in the dictionary itself (Locate answers a pointer to an int);
  // values a host inserts are ints allocated with new. ClearOccurences
  // deletes the host's values and empties the table, as happens by itself
  // when the library is unloaded. The numbered keys are also released when
  // the last parser that numbered is destroyed, unless SetKeepOccurences(true).
  static ZEMKovexOccurrenceDictionary _OccurenceHashDico;
  static void ClearOccurences();

  // Whether the numbered keys outlive the last parser that numbered (off by
  // default): for hosts that match view properties by key text, or read the
  // dictionary, after the parsers are gone.
  static void SetKeepOccurences(bool keep);
  static bool GetKeepOccurences();

  // The limits of the next numberings (default: 4,194,304 occurrences and
  // 128 MiB of keys). Values below 1 are taken as 1.
  static void SetNumberingBudget(const ZEMKovexNumberingBudget& budget);
  static ZEMKovexNumberingBudget GetNumberingBudget();
};
