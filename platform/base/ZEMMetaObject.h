// Meta-objects: what the component model knows of a class (its name, kind,
// base, the late type it belongs to, its module and its object size).
// Meta-objects handed out by the registry belong to it and live until the
// process ends; callers never delete them.
#pragma once

#include <cstddef>
#include <string>

#include "ZEMIID.h"

// Class kinds, as the component model passes them.
enum ZEMClassKind {
  ZEMClassImplementation = 1,  // a class of its own, possibly the implementation of a late type
  ZEMClassInterface = 2,       // an interface, with an interface identifier
  ZEMClassExtension = 3,       // an extension: adds interfaces to the late type it names
  ZEMClassTie = 6,             // interface object, a new one for every query
  ZEMClassTieLinked = 7,       // interface object linked to its object: one per object and interface
};

class ZEMMetaObject {
 public:
  ZEMMetaObject(const char* className, int classKind, const ZEMMetaObject* base, const char* lateType,
                const char* moduleName, size_t objectSize);
  virtual ~ZEMMetaObject() = default;
  ZEMMetaObject(const ZEMMetaObject&) = delete;
  ZEMMetaObject& operator=(const ZEMMetaObject&) = delete;

  const char* IsA() const { return _ClassName.c_str(); }
  // Non-zero when name is this class's name or that of one of its bases.
  int IsAKindOf(const char* name) const;

  const char* GetClassName() const { return _ClassName.c_str(); }
  int GetClassKind() const { return _ClassKind; }
  const ZEMMetaObject* GetBase() const { return _Base; }
  // The late type an extension extends; "ZEMNull" for a class of its own.
  const char* GetLateType() const { return _LateType.c_str(); }
  // The late type whose dictionary entries serve objects of this class:
  // the named late type, or the class's own name when it names "ZEMNull".
  const char* GetLateTypeName() const;
  const char* GetModuleName() const { return _ModuleName.c_str(); }
  size_t GetObjectSize() const { return _ObjectSize; }
  // The identifier of the interface this meta-object describes; null for
  // a class that is not an interface.
  virtual const ZEMIID* GetInterfaceId() const { return _HasInterfaceId ? &_InterfaceId : nullptr; }

 protected:
  void SetInterfaceId(const ZEMIID& iid) {
    _InterfaceId = iid;
    _HasInterfaceId = true;
  }

 private:
  friend ZEMMetaObject* fct_RetrieveInterfaceMetaObject(const ZEMIID&, const char*, const ZEMMetaObject*,
                                                        const char*, size_t);
  std::string _ClassName;
  int _ClassKind;
  const ZEMMetaObject* _Base;
  std::string _LateType;
  std::string _ModuleName;
  size_t _ObjectSize;
  ZEMIID _InterfaceId{};
  bool _HasInterfaceId = false;
};

// The process registry of meta-objects. Answers the meta-object registered
// under className, creating and registering it with the given description on
// first use (a later call with another description gets the first one); it
// lives until the process ends.
ZEMMetaObject* fct_RetrieveMetaObject(const char* className, int classKind, const ZEMMetaObject* base,
                                      const char* lateType, const char* moduleName, size_t objectSize);

// The same for an interface: class kind ZEMClassInterface, no late type, and
// the interface identifier, by which ZEMFindInterfaceMetaObject finds it.
ZEMMetaObject* fct_RetrieveInterfaceMetaObject(const ZEMIID& iid, const char* interfaceName,
                                               const ZEMMetaObject* base, const char* moduleName,
                                               size_t objectSize);

// The meta-object registered under className, or null.
ZEMMetaObject* ZEMFindMetaObject(const char* className);
// The interface meta-object registered with iid, or null.
ZEMMetaObject* ZEMFindInterfaceMetaObject(const ZEMIID& iid);
