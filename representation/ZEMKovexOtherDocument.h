// Reading out of another document of the archive with a parser that lives
// for one call only: what the reader takes out must not point into it.
#pragma once

#include "ZEMKovexParser.h"

struct ZEMKovexOtherDocumentAccess {
  static void ReadEntriesThrough(ZEMKovexParser& parser, ZEMIKovexImportManager* manager) {
    parser.ReadEntriesThrough(manager);
  }
};

// Opens the entry named file in a temporary parser (one without a document
// when the entry does not read), which reads its own entries through the
// same manager, and answers what read(parser) answers.
template <typename Read>
HRESULT ZEMReadOtherDocument(ZEMIKovexImportManager* manager, const ZEMUnicodeString& file, Read read) {
  ZEMLightXmlElementItf* entry = nullptr;
  manager->GetXmlEntry(file, entry);
  ZEMKovexParser other;
  ZEMKovexOtherDocumentAccess::ReadEntriesThrough(other, manager);
  if (entry) static_cast<void>(other.InitParsing(entry));
  return read(other);
}
