/*
 * Describes classes and keeps the process registry of those descriptions. The registry has two
 * maps under one mutex: one by name, which owns the meta-objects, and one by interface identifier,
 * which only points to them. Entries are created on first request and are not erased, so returned
 * pointers stay usable after the mutex is released.
 */
#include "ZEMMetaObject.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

ZEMMetaObject::ZEMMetaObject(const char* className, int classKind, const ZEMMetaObject* base,
                             const char* lateType, const char* moduleName, size_t objectSize)
    : _ClassName(className ? className : ""),
      _ClassKind(classKind),
      _Base(base),
      _LateType(lateType ? lateType : "ZEMNull"),
      _ModuleName(moduleName ? moduleName : ""),
      _ObjectSize(objectSize) {}

int ZEMMetaObject::IsAKindOf(const char* name) const {
  if (!name) return 0;
  // The walk starts at this class and follows the bases until a null one.
  for (const ZEMMetaObject* m = this; m; m = m->_Base)
    if (m->_ClassName == name) return 1;
  return 0;
}

const char* ZEMMetaObject::GetLateTypeName() const {
  // A class "A" naming "ZEMNull" and an extension of late type "A" both answer "A", and so share
  // the same dictionary keys.
  return _LateType == "ZEMNull" ? _ClassName.c_str() : _LateType.c_str();
}

namespace {
// Orders identifiers by raw bytes, which agrees with their equality; the order has no other
// meaning.
struct IIDLess {
  bool operator()(const ZEMIID& a, const ZEMIID& b) const { return std::memcmp(&a, &b, sizeof(ZEMIID)) < 0; }
};
struct Registry {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<ZEMMetaObject>> byName;
  std::map<ZEMIID, ZEMMetaObject*, IIDLess> byInterfaceId;
};
Registry& TheRegistry() {
  static Registry* registry = new Registry;  // lives to the very end of the process
  return *registry;
}
}  // namespace

ZEMMetaObject* fct_RetrieveMetaObject(const char* className, int classKind, const ZEMMetaObject* base,
                                      const char* lateType, const char* moduleName, size_t objectSize) {
  if (!className) return nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // Indexing adds an empty slot for a new name, which is filled under the same lock, so two
  // threads cannot both create it.
  auto& slot = registry.byName[className];
  if (!slot) slot = std::make_unique<ZEMMetaObject>(className, classKind, base, lateType, moduleName, objectSize);
  return slot.get();
}

ZEMMetaObject* fct_RetrieveInterfaceMetaObject(const ZEMIID& iid, const char* interfaceName,
                                               const ZEMMetaObject* base, const char* moduleName,
                                               size_t objectSize) {
  if (!interfaceName) return nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto& slot = registry.byName[interfaceName];
  // When the name is already registered, iid and the other arguments are ignored and the first
  // meta-object is answered.
  if (!slot) {
    slot = std::make_unique<ZEMMetaObject>(interfaceName, ZEMClassInterface, base, "ZEMNull", moduleName,
                                           objectSize);
    slot->SetInterfaceId(iid);
    // If another name already holds this identifier, emplace keeps that one for lookups by
    // identifier.
    registry.byInterfaceId.emplace(iid, slot.get());
  }
  return slot.get();
}

ZEMMetaObject* ZEMFindMetaObject(const char* className) {
  if (!className) return nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto it = registry.byName.find(className);
  return it == registry.byName.end() ? nullptr : it->second.get();
}

ZEMMetaObject* ZEMFindInterfaceMetaObject(const ZEMIID& iid) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto it = registry.byInterfaceId.find(iid);
  return it == registry.byInterfaceId.end() ? nullptr : it->second;
}
