// One table of every status the library and its platform layers answer.
#include "KovexStatusText.h"

#include <cstdint>
#include <cstdio>

#include "ZEMIKovexImportManager.h"
#include "ZEMLightXmlElementFactory.h"

namespace {
struct StatusWords {
  HRESULT status;
  const char* words;
};

const StatusWords kStatusWords[] = {
    {S_OK, "opened"},
    {S_FALSE, "nothing found"},
    {5, "no graphic-properties element"},
    {8, "not found"},
    {9, "colour"},
    {10, "material identifier"},
    {11, "material application"},
    {12, "no such material"},
    {13, "basic material"},
    {15, "texture material"},
    {16, "line attributes without colour"},
    {17, "custom viewpoint"},
    {18, "perspective viewpoint"},
    {19, "parallel viewpoint"},
    {20, "colour with alpha"},
    {21, "colour without alpha"},
    {22, "alpha only"},
    {23, "opened, newer minor schema version"},
    {24, "representation without document type"},
    {25, "element copied from another document, owned by the caller"},
    {26, "opened, integrity certificate failed"},
    {32, "root document unreadable"},
    {static_cast<HRESULT>(0x80000001), "null argument"},
    {static_cast<HRESULT>(0x80000004), "schema version not supported"},
    {E_FAIL, "failed"},
    {E_INVALIDARG, "invalid argument"},
    {E_OUTOFMEMORY, "out of memory"},
    {E_NOINTERFACE, "no such interface"},
    {ZEM_E_ENTRY_UNREADABLE, "archive entry missing or unreadable"},
    {ZEM_E_ENTRY_NOT_XML, "archive entry is not well-formed XML"},
    {ZEM_E_NOT_AN_ARCHIVE, "not a ZIP archive"},
    {ZEM_E_XML_MALFORMED, "not well-formed XML"},
};
}  // namespace

std::string KovexStatusHex(HRESULT status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<uint32_t>(status)));
  return text;
}

std::string KovexStatusWords(HRESULT status) {
  for (const StatusWords& entry : kStatusWords)
    if (entry.status == status) return entry.words;
  return "status " + KovexStatusHex(status);
}

bool KovexOpenSucceeded(HRESULT status) { return status == S_OK || status == 23 || status == 26; }

void KovexPrintError(const std::string& file, const std::string& operation, HRESULT status) {
  std::fprintf(stderr, "kovex: %s: %s failed: %s (%s)\n", file.c_str(), operation.c_str(),
               KovexStatusWords(status).c_str(), KovexStatusHex(status).c_str());
}
