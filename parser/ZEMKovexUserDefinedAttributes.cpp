// User-defined attributes: the namespace prefixes the product structure
// declares, the attribute types declared by the archive's schema entries,
// and each entity's children written with one of those prefixes.
#include <memory>

#include "ZEMKovexInternal.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {

// A tag begins with a prefix when the prefix is found at its position 0; an
// empty prefix is never found.
bool BeginsWith(const ZEMUnicodeString& text, const ZEMUnicodeString& prefix) {
  return !prefix.IsEmpty() && text.Utf8().starts_with(prefix.Utf8());
}

// Schema declarations sit five levels below the schema root (its children are level 1).
constexpr int kDeclarationLevel = 5;

// Records the "type" of each declaration met, under the hash of its "name";
// the first declaration of a key wins. E_FAIL at a null child.
HRESULT ReadDeclarations(const ZEMLightXmlElementItf* element, int level, ZEMKovexIndexTable<ZEMKovexKeyString>* types) {
  ZEMXmlPosition position = element->GetFirstChildPosition();
  while (position) {
    const ZEMLightXmlElementItf* child = element->GetNextChild(position);
    if (!child) return E_FAIL;
    if (level < kDeclarationLevel) {
      if (FAILED(ReadDeclarations(child, level + 1, types))) return E_FAIL;
      continue;
    }
    if (!types) continue;
    int key = static_cast<int>(child->GetAttributeValue("name").ComputeHashKey());
    if (ZEMFindRecord(types, key)) continue;
    types->Make(key)->_Value = child->GetAttributeValue("type");
  }
  return S_OK;
}

}  // namespace

void ZEMKovexParser::CollectNamespacePrefixes(const ZEMLightXmlElementItf* productStructure,
                                              ZEMListValZEMUnicodeString& prefixes) {
  static const ZEMUnicodeString declaration("xmlns:");
  if (!productStructure) return;
  for (ZEMXmlPosition position = productStructure->GetFirstAttributePosition(); position;) {
    const ZEMUnicodeString& name = productStructure->GetNextAttribute(position);
    if (!BeginsWith(name, declaration)) continue;
    int length = declaration.GetLengthInChar();
    prefixes.Append(name.SubString(length, name.GetLengthInChar() - length));
  }
}

HRESULT ZEMKovexParser::BuildSchemaTypeTable() {
  if (!_ImportManager) return S_OK;
  unsigned int count = _ImportManager->GetEntryCount();
  for (unsigned int index = 0; index < count; ++index) {
    ZEMUnicodeString name;
    if (FAILED(_ImportManager->GetEntryName(index, name))) continue;
    if (name.SearchSubString(".xsd", 0, ZEMUnicodeString::SearchForward) < 0) continue;
    ZEMLightXmlElementItf* tree = nullptr;
    _ImportManager->GetXmlEntry(name, tree);
    std::unique_ptr<ZEMLightXmlElementItf> schema(tree);
    if (!schema) continue;
    if (FAILED(ReadDeclarations(schema.get(), 1, _SchemaTypeTable))) return E_FAIL;
  }
  return S_OK;
}

HRESULT ZEMKovexParser::CollectUserDefinedAttributes(const ZEMListValZEMUnicodeString* prefixes,
                                                     ZEMLightXmlElementItf* element) {
  if (!element || !prefixes) return E_FAIL;
  if (prefixes->Size() == 0) return S_FALSE;

  unsigned int key = 0;
  const ZEMUnicodeString& id = element->GetAttributeValue(ID_S);
  if (id.GetLengthInChar() > 0) id.ConvertToNum(&key, "%u");

  std::unique_ptr<ZEMKovexKeyNodeList> record;
  ZEMXmlPosition position = element->GetFirstChildPosition();
  while (position) {
    ZEMLightXmlElementItf* child = element->GetNextChild(position);
    if (!child) return E_FAIL;
    const ZEMUnicodeString& tag = child->GetTag();
    for (int i = 1; i <= prefixes->Size(); ++i) {
      if (!BeginsWith(tag, (*prefixes)[i])) continue;
      if (!record) {
        record = std::make_unique<ZEMKovexKeyNodeList>();
        record->_Key = static_cast<int>(key);
      }
      record->_NodeList.Append(child);
    }
  }
  if (record && _UserDefinedAttributeTable)
    _UserDefinedAttributeTable->Add(std::move(record));
  return S_OK;
}
