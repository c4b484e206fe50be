// Descriptive attributes of an entity element: the texts of its name,
// description, version and external-identifier children, its identifier,
// its entity name and its user-defined attributes.
#include "ZEMKovexInternal.h"
#include "ZEMKovexVocabulary.h"

namespace {

const ZEMUnicodeString& NameTag() {
  static const ZEMUnicodeString tag("V_Name");
  return tag;
}
const ZEMUnicodeString& DescriptionTag() {
  static const ZEMUnicodeString tag("V_description");
  return tag;
}
const ZEMUnicodeString& VersionTag() {
  static const ZEMUnicodeString tag("V_version");
  return tag;
}
const ZEMUnicodeString& ExternalIdTag() {
  static const ZEMUnicodeString tag("PLM_ExternalID");
  return tag;
}
const ZEMUnicodeString& Colon() {
  static const ZEMUnicodeString colon(":");
  return colon;
}

// The text of the first child with the tag, over whatever the caller's
// string held: S_FALSE when the string ends up empty.
HRESULT ReadChildText(ZEMLightXmlElementItf* element, const ZEMUnicodeString& tag, ZEMUnicodeString& text) {
  if (!element) return E_INVALIDARG;
  ZEMLightXmlElementItf* child = nullptr;
  const HRESULT search = ZEMFindChildOrFail(*element, tag, child);
  if (FAILED(search)) return E_FAIL;
  if (search == S_OK) text = child->GetValue();
  return text.IsEmpty() ? S_FALSE : S_OK;
}

// A qualified name without its prefix: everything up to and including the
// first ":" goes; a name without ":" stays whole.
ZEMUnicodeString WithoutPrefix(const ZEMUnicodeString& name) {
  const int colon = name.SearchSubString(Colon());
  if (colon < 0) return name;
  return name.SubString(colon + 1, name.GetLengthInChar() - colon - 1);
}

}  // namespace

HRESULT ZEMKovexParser::GetName(ZEMLightXmlElementItf* element, ZEMUnicodeString& name) {
  return ReadChildText(element, NameTag(), name);
}

HRESULT ZEMKovexParser::GetDescription(ZEMLightXmlElementItf* element, ZEMUnicodeString& description) {
  return ReadChildText(element, DescriptionTag(), description);
}

HRESULT ZEMKovexParser::GetVersion(ZEMLightXmlElementItf* element, ZEMUnicodeString& version) {
  return ReadChildText(element, VersionTag(), version);
}

HRESULT ZEMKovexParser::GetExternalId(ZEMLightXmlElementItf* element, ZEMUnicodeString& externalId) {
  return ReadChildText(element, ExternalIdTag(), externalId);
}

HRESULT ZEMKovexParser::GetEntityLocalID(ZEMLightXmlElementItf* element, int& id) {
  if (!element) return E_INVALIDARG;
  id = -1;
  element->GetAttributeValue(ID_S).ConvertToNum(&id, "%d");
  return S_OK;
}

HRESULT ZEMKovexParser::GetEntityLocalID(ZEMLightXmlElementItf* element, ZEMUnicodeString& id) {
  if (!element) return E_INVALIDARG;
  id = element->GetAttributeValue(ID_S);
  return S_OK;
}

// A null child does not stop the search for the ExternalId child here.
HRESULT ZEMKovexParser::GetEntityName(ZEMLightXmlElementItf* element, ZEMUnicodeString& name) {
  if (!element) return E_INVALIDARG;
  for (ZEMXmlPosition position = element->GetFirstChildPosition(); position;) {
    ZEMLightXmlElementItf* child = element->GetNextChild(position);
    if (child && child->GetTag() == EXTERNAL_ID_S) {
      name = child->GetValue();
      _ExternalIdFound = true;
      break;
    }
  }
  if (!_ExternalIdFound) name = element->GetAttributeValue(NAME_S);
  _ExternalIdFound = false;
  return S_OK;
}

HRESULT ZEMKovexParser::GetUserDefinedAttributes(ZEMLightXmlElementItf* element, ZEMListValZEMUnicodeString& names,
                                                 ZEMListValZEMUnicodeString& types,
                                                 ZEMListValZEMUnicodeString& values) {
  if (!element) return E_INVALIDARG;

  // An id that holds no number keeps 0xFFFFFFFF, under which nothing is filed.
  unsigned int key = 0xFFFFFFFFu;
  element->GetAttributeValue(ID_S).ConvertToNum(&key, "%u");
  auto* record = ZEMFindRecord(_UserDefinedAttributeTable, static_cast<int>(key));
  if (!record) return S_FALSE;

  for (int i = 1; i <= record->_NodeList.Size(); ++i) {
    auto* child = static_cast<ZEMLightXmlElementItf*>(record->_NodeList[i]);
    if (!child) return E_FAIL;
    ZEMUnicodeString name = WithoutPrefix(child->GetTag());
    names.Append(name);
    values.Append(child->GetValue());
    auto* type = ZEMFindRecord(_SchemaTypeTable, static_cast<int>(name.ComputeHashKey()));
    if (type) types.Append(WithoutPrefix(type->_Value));
  }
  return S_OK;
}
