// State shared by every importer of the process.
#pragma once

#include "ZEMHashDico.h"
#include "ZEMUnicodeString.h"

class ZEMKovexImportUtilities {
 public:
  // Name of the root document of the archive last opened through a manifest.
  // Parsers write it through SetKovexProductFile; a host whose parsers run
  // on several threads reads it with GetKovexProductFile.
  static ZEMUnicodeString _KovexProductFile;
  static void SetKovexProductFile(const ZEMUnicodeString& name);
  static ZEMUnicodeString GetKovexProductFile();
  // Occurrence key text to occurrence number: the values are int objects
  // allocated with new; ClearOccurences deletes them and empties the table,
  // as happens by itself when the library is unloaded.
  static ZEMHashDico _OccurenceHashDico;
  static void ClearOccurences();
};
