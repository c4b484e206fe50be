// The views of a document by number, and a view's name, description and viewpoint.
#include "ZEMKovexInternal.h"
#include "ZEMKovexVocabulary.h"

// The default view is view 0. It is filed once: a later call appends
// another 0 to the list and finds the view already there, so repeated calls
// do not grow the table.
HRESULT ZEMKovexParser::GetAlternateViewList(ZEMRawCollint& viewNumbers) {
  if (!_DefaultViewNode) return ZEM_S_NOT_FOUND;
  viewNumbers.Append(0);
  if (!_AlternateViewTable) _AlternateViewTable = new ZEMKovexIndexTable<ZEMKovexIdEntry>(256);
  if (!_AlternateViewTable->Find(0)) {
    _AlternateViewTable->Make(0)->_Node = _DefaultViewNode;
  }
  return S_OK;
}

// The last Description child gives the description.
HRESULT ZEMKovexParser::GetAlternateView(int viewNumber, ZEMLightXmlElementItf** view, ZEMUnicodeString& name,
                                         ZEMUnicodeString& description) {
  if (!_AlternateViewTable || !view) return E_FAIL;
  ZEMKovexIdEntry* record = ZEMFindRecord(_AlternateViewTable, viewNumber);
  if (!record || !record->_Node) return E_FAIL;

  *view = record->_Node;
  name = record->_Node->GetAttributeValue(NAME_S);
  for (ZEMXmlPosition position = record->_Node->GetFirstChildPosition(); position;) {
    ZEMLightXmlElementItf* child = record->_Node->GetNextChild(position);
    if (!child) return E_FAIL;
    if (child->GetTag() == DESCRIPTION_S) description = child->GetValue();
  }
  return S_OK;
}

HRESULT ZEMKovexParser::GetAlternateViewViewpoint(ZEMLightXmlElementItf* view, ZEMLightXmlElementItf** viewpoint) {
  if (!view || !viewpoint) return E_FAIL;
  ZEMLightXmlElementItf* found = nullptr;
  switch (ZEMFindFirstChild(*view, VIEWPOINT_S, found)) {
    case ZEMChildSearch::NoChild:
    case ZEMChildSearch::NotFound:
      return ZEM_S_NOT_FOUND;
    case ZEMChildSearch::NullChild:
      return E_FAIL;
    case ZEMChildSearch::Found:
      break;
  }
  *viewpoint = found;
  const ZEMUnicodeString& kind = found->GetAttributeValue(XSI_TYPE_S);
  if (kind == CUSTOM_VIEWPOINT_TYPE_S) return ZEM_S_CUSTOM_VIEWPOINT;
  if (kind == PERSPECTIVE_VIEWPOINT_TYPE_S) return ZEM_S_PERSPECTIVE_VIEWPOINT;
  if (kind == PARALLEL_VIEWPOINT_TYPE_S) return ZEM_S_PARALLEL_VIEWPOINT;
  return E_FAIL;
}
