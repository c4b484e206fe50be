// The schema version a document was written against, from the manifest or
// from the document's header, and whether this module can read it.
#include <climits>
#include <memory>

#include "ZEMFileUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {


// The major and minor parts of a "major.minor" text: the text before the
// first "." and the rest after it; without ".", no major part and the whole
// text as minor part.
void SplitVersion(const ZEMUnicodeString& text, ZEMUnicodeString& major, ZEMUnicodeString& minor) {
  int dot = text.SearchSubString(".", 0, ZEMUnicodeString::SearchForward);
  major = text.SubString(0, dot);
  minor = text.SubString(dot + 1, text.GetLengthInChar());
}

// True when the text starts, after blanks and a sign, with a digit: a number
// that the conversion refused can then only be one too large for its type.
bool StartsWithDigits(const ZEMUnicodeString& text, bool& negative) {
  const std::string& bytes = text.Utf8();
  size_t i = bytes.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string::npos) return false;
  negative = bytes[i] == '-';
  if (bytes[i] == '-' || bytes[i] == '+') ++i;
  return i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9';
}

// Reads one version number as "%d" or "%u". Numbers beyond the range of an
// int saturate, so that an absurd version never wraps into a supported one.
bool ReadVersionNumber(const ZEMUnicodeString& text, bool asUnsigned, int& number) {
  if (asUnsigned) {
    unsigned int value = 0;
    if (text.ConvertToNum(&value, "%u") > 0) {
      number = value > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(value);
      return true;
    }
  } else if (text.ConvertToNum(&number, "%d") > 0) {
    return true;
  }
  bool negative = false;
  if (!StartsWithDigits(text, negative)) return false;
  number = negative && !asUnsigned ? INT_MIN : INT_MAX;
  return true;
}

// A manifest version pair is taken only when both parts convert.
void ReadManifestVersion(const ZEMUnicodeString& text, int& major, int& minor) {
  ZEMUnicodeString majorText, minorText;
  SplitVersion(text, majorText, minorText);
  int readMajor = 0, readMinor = 0;
  if (!ReadVersionNumber(majorText, true, readMajor) || !ReadVersionNumber(minorText, true, readMinor)) return;
  major = readMajor;
  minor = readMinor;
}

// The first non-null child with that tag, or null.
ZEMLightXmlElementItf* FindChild(const ZEMLightXmlElementItf* parent, const ZEMUnicodeString& tag) {
  ZEMXmlPosition position = parent->GetFirstChildPosition();
  while (position) {
    ZEMLightXmlElementItf* child = parent->GetNextChild(position);
    if (child && child->GetTag() == tag) return child;
  }
  return nullptr;
}

int SupportedVersion(const ZEMUnicodeString& text) {
  int version = 0;
  text.ConvertToNum(&version, "%d");
  return version;
}

}  // namespace

HRESULT ZEMKovexParser::ReadSchemaVersion() {
  if (!_ImportManager) return E_FAIL;

  if (ZEMGetEnv("NEW_VERSION_ACTIVE")) {
    ZEMLightXmlElementItf* tree = nullptr;
    _ImportManager->GetXmlEntry(MANIFEST_S, tree);
    std::unique_ptr<ZEMLightXmlElementItf> manifest(tree);
    if (ZEMLightXmlElementItf* declaration = manifest ? FindChild(manifest.get(), NEW_SCHEMA_VERSION_S) : nullptr) {
      _NewSchemaVersionRead = true;
      ReadManifestVersion(declaration->GetAttributeValue(PUBLIC_VERSION_S), _SchemaMajorVersion, _SchemaMinorVersion);
      ReadManifestVersion(declaration->GetAttributeValue(PRIVATE_VERSION_S), _PrivateMajorVersion,
                          _PrivateMinorVersion);
    }
  }

  if (!_NewSchemaVersionRead) {
    if (!_RootNode) return E_FAIL;
    ZEMLightXmlElementItf* header = nullptr;
    ZEMXmlPosition position = _RootNode->GetFirstChildPosition();
    while (position && !header) {
      ZEMLightXmlElementItf* child = _RootNode->GetNextChild(position);
      if (!child) return E_FAIL;
      if (child->GetTag() == HEADER_S) header = child;
    }
    if (!header) return E_FAIL;

    position = header->GetFirstChildPosition();
    if (position) {
      ZEMLightXmlElementItf* first = header->GetNextChild(position);
      if (!first) return E_FAIL;
      if (first->GetTag() == SCHEMA_VERSION_S) {
        ZEMUnicodeString majorText, minorText;
        SplitVersion(first->GetValue(), majorText, minorText);
        ReadVersionNumber(majorText, false, _SchemaMajorVersion);
        ReadVersionNumber(minorText, false, _SchemaMinorVersion);
      }
    }
  }

  int supportedMajor = SupportedVersion(XML_MAJOR_VERSION);
  int supportedMinor = SupportedVersion(XML_MINOR_VERSION);
  if (_SchemaMajorVersion == supportedMajor && _SchemaMinorVersion > supportedMinor) return ZEM_S_NEWER_MINOR_VERSION;
  if (_SchemaMajorVersion > supportedMajor || _PrivateMajorVersion > 2) return ZEM_E_VERSION_NOT_SUPPORTED;
  return S_OK;
}
