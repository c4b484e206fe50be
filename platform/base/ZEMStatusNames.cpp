// One table of every status code: its constant's name and its words.
#include "ZEMStatusNames.h"

namespace {
// One row of the table. Both strings are literals, so the pointers that Find's callers hand on
// stay valid for the whole run and are not to be freed.
struct ZEMStatusEntry {
  HRESULT status;
  const char* name;
  const char* text;
};

// #code turns the argument into text before it is expanded, while the bare code expands to its
// number. ZEM_STATUS(E_FAIL, "failed") therefore gives the number 0x80004005 with the name
// "E_FAIL", and name and number cannot drift apart. Passing a bare number would make that number
// the name.
#define ZEM_STATUS(code, words) {code, #code, words}
// A status without a row here is reported as "unknown status", so a new constant needs a row as
// well as its define. Row order matters only if two constants share a number: the first row would
// then answer for both.
const ZEMStatusEntry kStatuses[] = {
    ZEM_STATUS(S_OK, "success"),
    ZEM_STATUS(S_FALSE, "nothing found"),
    ZEM_STATUS(ZEM_S_NO_GRAPHIC_PROPERTIES, "no graphic-properties element"),
    ZEM_STATUS(ZEM_S_NOT_FOUND, "not found"),
    ZEM_STATUS(ZEM_S_COLOR, "colour"),
    ZEM_STATUS(ZEM_S_MATERIAL_ID, "material identifier"),
    ZEM_STATUS(ZEM_S_MATERIAL_APPLICATION, "material application"),
    ZEM_STATUS(ZEM_S_NO_SUCH_MATERIAL, "no such material"),
    ZEM_STATUS(ZEM_S_BASIC_MATERIAL, "basic material"),
    ZEM_STATUS(ZEM_S_TEXTURE_MATERIAL, "texture material"),
    ZEM_STATUS(ZEM_S_LINE_WITHOUT_COLOR, "line attributes without colour"),
    ZEM_STATUS(ZEM_S_CUSTOM_VIEWPOINT, "custom viewpoint"),
    ZEM_STATUS(ZEM_S_PERSPECTIVE_VIEWPOINT, "perspective viewpoint"),
    ZEM_STATUS(ZEM_S_PARALLEL_VIEWPOINT, "parallel viewpoint"),
    ZEM_STATUS(ZEM_S_COLOR_WITH_ALPHA, "colour with alpha"),
    ZEM_STATUS(ZEM_S_COLOR_WITHOUT_ALPHA, "colour without alpha"),
    ZEM_STATUS(ZEM_S_ALPHA_ONLY, "alpha only"),
    ZEM_STATUS(ZEM_S_NEWER_MINOR_VERSION, "opened, newer minor schema version"),
    ZEM_STATUS(ZEM_S_NO_DOCUMENT_TYPE, "representation without document type"),
    ZEM_STATUS(ZEM_S_COPIED_FROM_OTHER_DOCUMENT, "element copied from another document, owned by the caller"),
    ZEM_STATUS(ZEM_S_INTEGRITY_FAILED, "opened, integrity certificate failed"),
    ZEM_STATUS(ZEM_S_ROOT_DOCUMENT_UNREADABLE, "root document unreadable"),
    ZEM_STATUS(ZEM_E_NULL_ARGUMENT, "null argument"),
    ZEM_STATUS(ZEM_E_VERSION_NOT_SUPPORTED, "schema version not supported"),
    ZEM_STATUS(ZEM_E_NOTIMPL, "not implemented"),
    ZEM_STATUS(E_FAIL, "failed"),
    ZEM_STATUS(E_INVALIDARG, "invalid argument"),
    ZEM_STATUS(E_OUTOFMEMORY, "out of memory"),
    ZEM_STATUS(E_NOINTERFACE, "no such interface"),
    ZEM_STATUS(ZEM_E_XML_MALFORMED, "not well-formed XML"),
    ZEM_STATUS(ZEM_E_XML_TOO_DEEP, "XML elements nested deeper than the depth limit"),
    ZEM_STATUS(ZEM_E_ENTRY_UNREADABLE, "archive entry missing or unreadable"),
    ZEM_STATUS(ZEM_E_ENTRY_NOT_XML, "archive entry is not well-formed XML"),
    ZEM_STATUS(ZEM_E_NOT_AN_ARCHIVE, "not a ZIP archive"),
    ZEM_STATUS(ZEM_E_NAME_OUTSIDE_FOLDER, "name leaves the document's folder"),
};
#undef ZEM_STATUS

// Scans from the top and stops at the first match. The result points into the static table, or is
// null when no row has the status, which both callers turn into "unknown status".
const ZEMStatusEntry* Find(HRESULT status) {
  for (const ZEMStatusEntry& entry : kStatuses)
    if (entry.status == status) return &entry;
  return nullptr;
}
}  // namespace

const char* ZEMStatusName(HRESULT status) {
  const ZEMStatusEntry* entry = Find(status);
  return entry ? entry->name : "unknown status";
}

const char* ZEMStatusText(HRESULT status) {
  const ZEMStatusEntry* entry = Find(status);
  return entry ? entry->text : "unknown status";
}
