// The component dictionary: for a late type and an interface, the creator
// of the interface object that gives objects of that late type the
// interface. Interface objects handed out carry one reference, owned by the
// caller, who releases it.
#pragma once

#include "ZEMIID.h"
#include "ZEMMetaObject.h"
#include "ZEMStatus.h"

class ZEMBaseUnknown;

// Makes the interface object for object (the implementation object of the
// late type, null for a query on the late type itself), asked for through
// other (the object the query came through). Answers it with one reference
// for the caller, or null when it cannot be made.
typedef ZEMBaseUnknown* (*ZEMTieCreator)(ZEMBaseUnknown* object, ZEMBaseUnknown* other);

// Entry states: an inactive entry is kept but answers no query.
enum ZEMDictionaryState { ZEMDictionaryInactive = 0, ZEMDictionaryActive = 1 };

// Registers creator for the late type of extensionMeta (its GetLateTypeName)
// and the interface of interfaceMeta. reserved must be null. S_OK; E_FAIL
// when that late type already has an entry for that interface (the first
// stays); E_INVALIDARG for a null argument or a meta-object that is not an
// interface's.
HRESULT ZEMFillDictionary(const ZEMMetaObject* extensionMeta, const ZEMMetaObject* interfaceMeta,
                          ZEMTieCreator creator, const void* reserved, int state);

// Removes the entry ZEMFillDictionary made with these arguments, so that a
// module can go away; S_FALSE when there is none.
HRESULT ZEMRemoveFromDictionary(const ZEMMetaObject* extensionMeta, const ZEMMetaObject* interfaceMeta,
                                ZEMTieCreator creator);

// The active creator registered for lateType and iid, or null.
ZEMTieCreator ZEMLookupDictionary(const char* lateType, const ZEMIID& iid);

// The interface iid of object, of late type lateType, through the
// dictionary; other is the object the query came through. S_OK with
// *result set; E_NOINTERFACE when the late type has no such interface;
// E_OUTOFMEMORY when its creator made nothing.
HRESULT ZEMQueryThroughDictionary(ZEMBaseUnknown* object, ZEMBaseUnknown* other, const char* lateType,
                                  const ZEMIID& iid, void** result);

// An interface of the late type itself, not of one of its objects (such as
// its ZEMICreateInstance); by identifier or by interface name.
HRESULT ZEMQueryLateTypeInterface(const char* lateType, const ZEMIID& iid, void** result);
HRESULT ZEMQueryLateTypeInterface(const char* lateType, const char* interfaceName, void** result);

// A new object of lateType, made through the late type's ZEMICreateInstance;
// *object receives it with one reference, owned by the caller.
HRESULT ZEMCreateLateTypeInstance(const char* lateType, ZEMBaseUnknown** object);
