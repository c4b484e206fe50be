// The document type of representation bytes, from the format and version
// attributes of a representation element or a ReferenceRep.
#include "ZEMKovexParser.h"
#include "ZEMKovexRepDocType.h"
#include "ZEMKovexVocabulary.h"

namespace {
// "major.minor", each part read with "%d" from 0. Without a ".", both parts
// are read from the whole text.
void ReadVersion(const ZEMUnicodeString& version, int& major, int& minor) {
  major = 0;
  minor = 0;
  int dot = version.SearchSubString(".");
  if (dot < 0) {
    version.ConvertToNum(&major, "%d");
    version.ConvertToNum(&minor, "%d");
    return;
  }
  version.SubString(0, dot).ConvertToNum(&major, "%d");
  version.SubString(dot + 1, version.GetLengthInChar() - dot - 1).ConvertToNum(&minor, "%d");
}
}  // namespace

ZEMUnicodeString ZEMKovexParser::ComputeRepDocType(const ZEMLightXmlElementItf& element, bool uvrMajorAtMostTwo) {
  const ZEMUnicodeString& format = element.GetAttributeValue(FORMAT_S);
  int major = 0;
  int minor = 0;
  ReadVersion(element.GetAttributeValue(VERSION_S), major, minor);

  if (format == EXACT_S && major == 1 && minor <= 1) return ZEM_REP_DOC_TYPE_EG1;
  if (format == TESSELLATED_S && major == 1 && minor <= 2) return ZEM_REP_DOC_TYPE_TG1;
  if (format == TESSELLATED_S && major == 2 && minor <= 2) return ZEM_REP_DOC_TYPE_TG2;
  bool uvrMajor = uvrMajorAtMostTwo ? major <= 2 : (major == 1 || major == 2);
  if (format == UVR_S && uvrMajor && minor == 0) return ZEM_REP_DOC_TYPE_UVR;
  return ZEMUnicodeString();
}
