// Test fixture: a parser on one document whose archive the shared import
// manager holds, for the suites that follow references into the archive.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZEMKovexParser.h"
#include "ZEMKovexTestEnvironment.h"
#include "ZEMTestXml.h"

class ZEMKovexOpenedDocumentTest : public ::testing::Test {
 protected:
  // Loads the entries as the archive, then opens the document itself.
  void Open(const std::vector<ZEMTestEntry>& entries, const std::string& document) {
    ZEMLoadTestArchive(_Folder, entries);
    ASSERT_EQ(_Parser.InitParsing(ZEMParseTestXml(document).release()), S_OK);
  }
  // The ReferenceRep filed under the identifier, expected to be there.
  ZEMLightXmlElementItf* ReferenceRep(int id) {
    ZEMLightXmlElementItf* element = nullptr;
    EXPECT_EQ(_Parser.GetReferenceRepFromLocalID(id, &element), S_OK) << id;
    return element;
  }

  ZEMTestFolder _Folder;
  ZEMKovexParser _Parser;
};
