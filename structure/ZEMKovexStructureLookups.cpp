// Lookups between the entities of the product structure: from an identifier
// to its element, from an instance to what it instantiates, from a reference
// to the instances it aggregates.
#include <algorithm>

#include "ZEMKovexInternal.h"
#include "ZEMKovexVocabulary.h"

namespace {

// The element of a record found by identifier; E_FAIL without table,
// out-pointer or record.
template <typename Record>
HRESULT LookUpLocalId(const ZEMKovexIndexTable<Record>* table, int id, ZEMLightXmlElementItf** element) {
  if (!element || !table) return E_FAIL;
  *element = nullptr;
  Record* record = ZEMFindRecord(table, id);
  if (!record) return E_FAIL;
  *element = record->_Node;
  return S_OK;
}

// The instance element filed under the identifier, or null.
ZEMLightXmlElementItf* InstanceElement(const ZEMKovexIndexTable<ZEMKovexIdEntry>* table, int id) {
  ZEMKovexIdEntry* record = ZEMFindRecord(table, id);
  return record ? record->_Node : nullptr;
}

// Sorts the stored identifiers ascending in place; a list already in order
// (every call after the first) costs one pass only.
void SortIdList(ZEMRawCollint& ids) {
  if (!std::is_sorted(ids.Items().begin(), ids.Items().end())) ids.QuickSort();
}

// Appends the elements of the sorted identifiers found in the instance table.
HRESULT CollectAggregated(const ZEMKovexIndexTable<ZEMKovexIdListEntry>* references, int referenceId,
                          const ZEMKovexIndexTable<ZEMKovexIdEntry>* instances,
                          ZEMRawCollPV& found) {
  auto* entry = ZEMFindRecord(references, referenceId);
  if (!entry) return E_FAIL;
  SortIdList(entry->_IdList);
  for (int i = 1; i <= entry->_IdList.Size(); ++i)
    if (ZEMKovexIdEntry* instance = ZEMFindRecord(instances, entry->_IdList[i])) found.Append(instance->_Node);
  return S_OK;
}

}  // namespace

HRESULT ZEMKovexParser::GetInstance3DFromLocalID(int id, ZEMLightXmlElementItf** instance) {
  return LookUpLocalId(_Instance3DTable, id, instance);
}

HRESULT ZEMKovexParser::GetInstanceRepFromLocalID(int id, ZEMLightXmlElementItf** instanceRep) {
  return LookUpLocalId(_InstanceRepTable, id, instanceRep);
}

HRESULT ZEMKovexParser::GetReference3DFromLocalID(int id, ZEMLightXmlElementItf** reference) {
  return LookUpLocalId(_Reference3DTable, id, reference);
}

HRESULT ZEMKovexParser::GetReferenceRepFromLocalID(int id, ZEMLightXmlElementItf** referenceRep) {
  return LookUpLocalId(_ReferenceRepTable, id, referenceRep);
}

HRESULT ZEMKovexParser::ReadInstanceReference(ZEMLightXmlElementItf* instance, InstanceReference& reference) {
  reference = InstanceReference();
  ZEMLightXmlElementItf* child = nullptr;
  const HRESULT search = ZEMFindChildOrFail(*instance, IS_INSTANCE_OF_S, child);
  if (FAILED(search)) return E_FAIL;
  if (search == S_FALSE) return S_OK;
  reference.found = true;
  if (_SchemaMajorVersion < 4) {
    int kind = -1;
    static_cast<void>(ParseUrn(child->GetValue(), kind, reference.isLocal, reference.id, reference.file));
  } else {
    ParseReference(child->GetValue(), reference.id, reference.file);
  }
  return S_OK;
}

// The two-argument form always looks the identifier up in this document,
// also when the reference names another file.
HRESULT ZEMKovexParser::GetReference3DFromInstance3D(int instanceId, ZEMLightXmlElementItf** reference) {
  if (!reference) return E_INVALIDARG;
  ZEMLightXmlElementItf* instance = InstanceElement(_Instance3DTable, instanceId);
  if (!instance) return E_FAIL;

  InstanceReference target;
  if (FAILED(ReadInstanceReference(instance, target))) return E_FAIL;
  if (!target.found) {
    *reference = nullptr;
    return S_OK;
  }
  return LookUpLocalId(_Reference3DTable, target.id, reference);
}

HRESULT ZEMKovexParser::GetReference3DFromInstance3D(int instanceId, ZEMLightXmlElementItf** reference,
                                                     ZEMUnicodeString& externalFile, int& externalId) {
  if (!reference) return E_INVALIDARG;
  *reference = nullptr;
  externalFile = ZEMUnicodeString();
  externalId = -1;
  ZEMLightXmlElementItf* instance = InstanceElement(_Instance3DTable, instanceId);
  if (!instance) return E_FAIL;

  InstanceReference target;
  if (FAILED(ReadInstanceReference(instance, target))) return E_FAIL;
  if (!target.found) return S_OK;
  if (target.file.IsEmpty() && target.isLocal) return LookUpLocalId(_Reference3DTable, target.id, reference);

  externalFile = target.file;
  externalId = target.id;
  return S_OK;
}

// From schema 4 on the file named by the reference is not consulted: the
// identifier is looked up in this document.
HRESULT ZEMKovexParser::GetReferenceRepFromInstanceRep(ZEMLightXmlElementItf* instanceRep,
                                                       ZEMLightXmlElementItf** referenceRep,
                                                       ZEMUnicodeString& externalFile, int& externalId) {
  if (!instanceRep || !referenceRep) return E_INVALIDARG;
  *referenceRep = nullptr;
  externalFile = ZEMUnicodeString();
  externalId = -1;

  InstanceReference target;
  if (FAILED(ReadInstanceReference(instanceRep, target))) return E_FAIL;
  if (!target.found) return S_OK;
  if (_SchemaMajorVersion < 4 && !target.isLocal) {
    externalFile = ZEMUnicodeString("\\") + target.file;
    externalId = target.id;
    return S_OK;
  }
  return LookUpLocalId(_ReferenceRepTable, target.id, referenceRep);
}

HRESULT ZEMKovexParser::GetInstancesFromReference3D(int referenceId, ZEMRawCollPV* instances) {
  if (!_Reference3DTable || !instances || referenceId < 1) return E_FAIL;
  instances->RemoveAll();
  if (!_Instance3DTable) return S_OK;
  return CollectAggregated(_Reference3DTable, referenceId, _Instance3DTable, *instances);
}

HRESULT ZEMKovexParser::GetRepInstancesFromReference3D(ZEMLightXmlElementItf* reference, ZEMRawCollPV* repInstances) {
  if (!reference || !repInstances || !_Reference3DTable) return ZEM_E_NULL_ARGUMENT;
  if (!_InstanceRepTable) return S_OK;
  int referenceId = -1;
  reference->GetAttributeValue(ID_S).ConvertToNum(&referenceId, "%d");
  return CollectAggregated(_Reference3DTable, referenceId, _InstanceRepTable, *repInstances);
}
