// The scan of the root's top-level sections, with the indexing of the
// representations, materials and specific extensions they hold.
#include "ZEMKovexInternal.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {

// A section written "prefix:Name" is the section Name.
ZEMUnicodeString SectionName(const ZEMUnicodeString& tag) {
  int colon = tag.SearchSubString(":", 0, ZEMUnicodeString::SearchForward);
  if (colon < 0) return tag;
  return tag.SubString(colon + 1, tag.GetLengthInChar() - colon - 1);
}

// The element's ID_S read with format, or start when it holds no number.
template <typename Number>
Number ReadId(const ZEMLightXmlElementItf* element, const char* format, Number start) {
  Number id = start;
  element->GetAttributeValue(ID_S).ConvertToNum(&id, format);
  return id;
}

void InsertIdEntry(ZEMKovexIndexTable<ZEMKovexIdEntry>* table, ZEMLightXmlElementItf* node, int id) {
  if (!table) return;
  table->Make(id)->_Node = node;
}

// Every child of the geometric representation set, under its "%u" identifier;
// a null child ends this section's indexing without failing the scan.
void IndexRepresentations(const ZEMLightXmlElementItf* section, ZEMKovexIndexTable<ZEMKovexIdEntry>* table) {
  ZEMXmlPosition position = section->GetFirstChildPosition();
  while (position) {
    ZEMLightXmlElementItf* child = section->GetNextChild(position);
    if (!child) return;
    unsigned int id = ReadId(child, "%u", 0u);
    InsertIdEntry(table, child, static_cast<int>(id));
  }
}

// Materials with a positive identifier, in document order.
HRESULT CollectMaterials(const ZEMLightXmlElementItf* section, ZEMRawCollint& ids, ZEMRawCollPV& materials) {
  ZEMXmlPosition position = section->GetFirstChildPosition();
  while (position) {
    ZEMLightXmlElementItf* child = section->GetNextChild(position);
    if (!child) return E_FAIL;
    if (!(child->GetTag() == GRAPHIC_MATERIAL_S)) continue;
    int id = ReadId(child, "%d", -1);
    if (id <= 0) continue;
    ids.Append(id);
    materials.Append(child);
  }
  return S_OK;
}

HRESULT IndexSpecificExtensions(const ZEMLightXmlElementItf* section, ZEMKovexIndexTable<ZEMKovexIdEntry>* table) {
  ZEMXmlPosition position = section->GetFirstChildPosition();
  while (position) {
    ZEMLightXmlElementItf* child = section->GetNextChild(position);
    if (!child) return E_FAIL;
    if (child->GetTag() == SPECIFIC_EXTENSION_S) InsertIdEntry(table, child, ReadId(child, "%d", -1));
  }
  return S_OK;
}

}  // namespace

HRESULT ZEMKovexParser::ScanSections() {
  if (!_RootNode) return E_FAIL;
  ZEMXmlPosition position = _RootNode->GetFirstChildPosition();
  while (position) {
    ZEMLightXmlElementItf* child = _RootNode->GetNextChild(position);
    if (!child) return E_FAIL;
    ZEMUnicodeString name = SectionName(child->GetTag());
    if (name == DEFAULT_SESSION_PROPERTIES_S) {
      _DefaultSessionPropertiesNode = child;
    } else if (name == PRODUCT_STRUCTURE_S) {
      _ProductStructureNode = child;
    } else if (name == GEOMETRIC_REPRESENTATION_SET_S) {
      _GeometricRepresentationSetNode = child;
      IndexRepresentations(child, _RepresentationTable);
    } else if (name == GRAPHIC_MATERIAL_SET_S) {
      _GraphicMaterialSetNode = child;
      if (FAILED(CollectMaterials(child, _GraphicMaterialIdList, _GraphicMaterialList))) return E_FAIL;
    } else if (name == "ZEMMaterial") {
      _GraphicMaterialSetNode = child;
    } else if (name == DEFAULT_VIEW_S) {
      _DefaultViewNode = child;
    } else if (name == SPECIFIC_EXTENSION_SET_S) {
      _SpecificExtensionSetNode = child;
      if (FAILED(IndexSpecificExtensions(child, _SpecificExtensionTable))) return E_FAIL;
    }
  }
  return S_OK;
}
