// Meta-objects: what the component model knows of a class (its name, kind,
// base, the late type it belongs to, its module and its object size).
#pragma once

#include <cstddef>
#include <string>

#include "ZEMIID.h"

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
  const char* GetModuleName() const { return _ModuleName.c_str(); }
  size_t GetObjectSize() const { return _ObjectSize; }

 private:
  std::string _ClassName;
  int _ClassKind;
  const ZEMMetaObject* _Base;
  std::string _LateType;
  std::string _ModuleName;
  size_t _ObjectSize;
};

// The process registry of meta-objects. Answers the meta-object registered
// under className, creating and registering it with the given description on
// first use; it lives until the process ends.
ZEMMetaObject* fct_RetrieveMetaObject(const char* className, int classKind, const ZEMMetaObject* base,
                                      const char* lateType, const char* moduleName, size_t objectSize);

// The meta-object registered under className, or null.
ZEMMetaObject* ZEMFindMetaObject(const char* className);
