// The entity indexing pass: one walk over the product structure that files
// every Reference3D, Instance3D, ReferenceRep and InstanceRep by identifier,
// with the aggregation lists, the aspects and the representation formats.
#include <string>

#include "ZEMKovexInternal.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {

// The kind named by the tag, else the one written in XSI_TYPE_S.
const ZEMUnicodeString& KindOf(const ZEMLightXmlElementItf* element) {
  const ZEMUnicodeString& tag = element->GetTag();
  if (tag.Compare(REFERENCE_3D_S)) return REFERENCE_3D_TYPE_S;
  if (tag.Compare(INSTANCE_3D_S)) return INSTANCE_3D_TYPE_S;
  if (tag.Compare(REFERENCE_REP_S)) return REFERENCE_REP_TYPE_S;
  if (tag.Compare(INSTANCE_REP_S)) return INSTANCE_REP_TYPE_S;
  return element->GetAttributeValue(XSI_TYPE_S);
}

using InstanceTable = ZEMKovexIndexTable<ZEMKovexIdEntry>;
using ReferenceTable = ZEMKovexIndexTable<ZEMKovexIdListEntry>;
using ReferenceRepTable = ZEMKovexIndexTable<ZEMKovexNodeListEntry>;

// The aggregating reference's identifier, or false when the instance has no
// child, a null child comes before IS_AGGREGATED_BY_S, or its number does
// not fit an int. Children that end without it name reference 0.
bool FindAggregatingReference(const ZEMLightXmlElementItf* instance, int& referenceId) {
  referenceId = 0;
  ZEMXmlPosition position = instance->GetFirstChildPosition();
  if (!position) return false;
  while (position) {
    const ZEMLightXmlElementItf* child = instance->GetNextChild(position);
    if (!child) return false;
    if (child->GetTag() == IS_AGGREGATED_BY_S) {
      int number = 0;
      if (ZEMReadIdentifier(child->GetValue(), number) == ZEMIdentifierText::TooLarge) return false;
      referenceId = number;
      return true;
    }
  }
  return true;
}

// Adds the member to the aggregating reference's list, creating its entry
// when the reference has not been met yet.
void AddToReference(ReferenceTable* references, int referenceId, int memberId) {
  if (ZEMKovexIdListEntry* entry = references->Find(referenceId)) {
    entry->_IdList.Append(memberId);
    return;
  }
  references->Make(referenceId)->_IdList.Append(memberId);
}

void IndexInstance(ZEMLightXmlElementItf* element, int id, InstanceTable* instances, ReferenceTable* references) {
  instances->Make(id)->_Node = element;
  int referenceId = 0;
  if (FindAggregatingReference(element, referenceId)) AddToReference(references, referenceId, id);
}

// Files a Reference3D or ReferenceRep under its identifier; an entry already
// filed there (made for an instance or aspect met first) takes the element.
template <typename Entry>
void IndexListOwner(ZEMLightXmlElementItf* element, int id, ZEMKovexIndexTable<Entry>* table) {
  if (Entry* entry = table->Find(id)) {
    entry->_Node = element;
    return;
  }
  table->Make(id)->_Node = element;
}

// A sub-element aspect joins the list of the ReferenceRep it names as owner.
void IndexSubElementAspect(ZEMLightXmlElementItf* aspect, ReferenceRepTable* representations) {
  int owner = 0;
  if (ZEMReadIdentifier(aspect->GetAttributeValue(ASPECT_OWNER_S), owner) == ZEMIdentifierText::TooLarge) return;
  if (ZEMKovexNodeListEntry* entry = representations->Find(owner)) {
    entry->_NodeList.Append(aspect);
    return;
  }
  representations->Make(owner)->_NodeList.Append(aspect);
}

}  // namespace

HRESULT ZEMKovexParser::IndexEntities() {
  if (!_ProductStructureNode || !_Instance3DTable || !_Reference3DTable || !_InstanceRepTable || !_ReferenceRepTable)
    return E_FAIL;
  int rootId = 0;
  // A root number that does not fit an int names no reference.
  bool rootTooLarge =
      ZEMReadIdentifier(_ProductStructureNode->GetAttributeValue(ROOT_S), rootId) == ZEMIdentifierText::TooLarge;
  _RefusedIdentifiers.RemoveAll();
  _RefusedKinds.RemoveAll();

  ZEMListValZEMUnicodeString prefixes;
  CollectNamespacePrefixes(_ProductStructureNode, prefixes);
  if (prefixes.Size() > 0 && FAILED(BuildSchemaTypeTable())) return E_FAIL;

  ZEMXmlPosition position = _ProductStructureNode->GetFirstChildPosition();
  while (position) {
    ZEMLightXmlElementItf* element = _ProductStructureNode->GetNextChild(position);
    if (!element) return E_FAIL;
    IndexEntity(element, rootTooLarge ? nullptr : &rootId, prefixes);
  }
  if (_RefusedIdentifiers.Size() > 0) {
    std::string line = std::to_string(_RefusedIdentifiers.Size()) + " identifier" +
                       (_RefusedIdentifiers.Size() > 1 ? "s do" : " does") + " not fit an int, not indexed (first: " +
                       _RefusedKinds[1].Utf8() + " " + _RefusedIdentifiers[1].Utf8() + ")";
    ZEMKovexImportToolsTraces.TraPutLN(line.c_str());
  }
  return S_OK;
}

HRESULT ZEMKovexParser::GetRefusedIdentifiers(ZEMListValZEMUnicodeString& kinds,
                                              ZEMListValZEMUnicodeString& identifiers) {
  for (int i = 1; i <= _RefusedIdentifiers.Size(); ++i) {
    kinds.Append(_RefusedKinds[i]);
    identifiers.Append(_RefusedIdentifiers[i]);
  }
  return _RefusedIdentifiers.Size() > 0 ? S_OK : S_FALSE;
}

void ZEMKovexParser::IndexEntity(ZEMLightXmlElementItf* element, const int* rootId,
                                 const ZEMListValZEMUnicodeString& prefixes) {
  const ZEMUnicodeString& kind = KindOf(element);
  const ZEMUnicodeString& idText = element->GetAttributeValue(ID_S);

  // Elements of format "TECHREP" count only while the certificate holds.
  if (element->GetAttributeValue("format") == "TECHREP") {
    if (!_IntegrityChecked && _SchemaMajorVersion >= 4) static_cast<void>(CheckIntegrityCertificat());
    if (_IntegrityChecked && !_IntegrityCertified) return;
  }

  if (idText.GetLengthInChar() == 0) {
    if (kind == REP_FORMAT_TYPE_S)
      _RepFormatList.Append(element);
    else if (kind == GRAPHIC_PROPERTIES_ASPECT_TYPE_S)
      _GraphicPropertiesAspectList.Append(element);
    else if (kind == SUB_ELEMENT_GP_ASPECT_TYPE_S)
      IndexSubElementAspect(element, _ReferenceRepTable);
    return;
  }

  int id = 0;
  if (ZEMReadIdentifier(idText, id) == ZEMIdentifierText::TooLarge) {
    // Read as 0 it would take the place of entity 0: refused, and told.
    if (kind == REFERENCE_3D_TYPE_S || kind == INSTANCE_3D_TYPE_S || kind == INSTANCE_REP_TYPE_S ||
        kind == REFERENCE_REP_TYPE_S) {
      std::string name = kind.Utf8();
      if (name.size() > 4 && name.compare(name.size() - 4, 4, "Type") == 0) name.resize(name.size() - 4);
      _RefusedKinds.Append(ZEMUnicodeString(name));
      _RefusedIdentifiers.Append(idText);
    }
    return;
  }
  if (kind == REFERENCE_3D_TYPE_S) {
    if (rootId && id == *rootId) _ProductStructureRootReference = element;
    IndexListOwner<ZEMKovexIdListEntry>(element, id, _Reference3DTable);
  } else if (kind == INSTANCE_3D_TYPE_S) {
    IndexInstance(element, id, _Instance3DTable, _Reference3DTable);
  } else if (kind == INSTANCE_REP_TYPE_S) {
    IndexInstance(element, id, _InstanceRepTable, _Reference3DTable);
  } else if (kind == REFERENCE_REP_TYPE_S) {
    IndexListOwner<ZEMKovexNodeListEntry>(element, id, _ReferenceRepTable);
  } else {
    return;
  }
  if (prefixes.Size() > 0) static_cast<void>(CollectUserDefinedAttributes(&prefixes, element));
}
