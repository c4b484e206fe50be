// Read-only figures of an opened document: entity counts, the integrity
// outcome and the sections without accessor of their own, for hosts that
// report on what they opened.
#include "ZEMKovexInternal.h"
#include "ZEMKovexParser.h"

HRESULT ZEMKovexParser::GetEntityCounts(int& reference3DCount, int& instance3DCount, int& referenceRepCount,
                                        int& instanceRepCount) {
  // Entries of the reference tables may stand for an identifier that only
  // instances or aspects named; those have no element and are not counted.
  auto countElements = [](const auto* table) {
    int count = 0;
    for (int i = 1; table && i <= table->Size(); ++i)
      if (table->At(i)->_Node) ++count;
    return count;
  };
  reference3DCount = countElements(_Reference3DTable);
  instance3DCount = countElements(_Instance3DTable);
  referenceRepCount = countElements(_ReferenceRepTable);
  instanceRepCount = countElements(_InstanceRepTable);
  return S_OK;
}

HRESULT ZEMKovexParser::GetIntegrityOutcome(bool& checked, bool& certified) {
  checked = _IntegrityChecked;
  certified = _IntegrityChecked && _IntegrityCertified;
  return S_OK;
}

HRESULT ZEMKovexParser::GetProductStructureNode(ZEMLightXmlElementItf** node) {
  return CopyOut(_ProductStructureNode, node);
}

HRESULT ZEMKovexParser::GetGeometricRepresentationSetNode(ZEMLightXmlElementItf** node) {
  return CopyOut(_GeometricRepresentationSetNode, node);
}
