// ZEMBaseUnknown: root class of the component model, reference counted.
// An object starts with one reference, owned by its creator; the last
// Release deletes it. An interface handed out by QueryInterface carries one
// reference, owned by the caller.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

#include "ZEMIID.h"
#include "ZEMMetaObject.h"
#include "ZEMStatus.h"

class ZEMBaseUnknown {
 public:
  ZEMBaseUnknown();

  // This object for IID_ZEMBaseUnknown or an interface its class derives
  // from; otherwise the interface object the component dictionary has for
  // this object's late type. E_NOINTERFACE when there is none.
  virtual HRESULT QueryInterface(const ZEMIID& iid, void** object);
  virtual unsigned long AddRef();
  virtual unsigned long Release();
  virtual HRESULT GetTypeInfoCount(unsigned int* count);
  virtual HRESULT GetTypeInfo(unsigned int index, unsigned long locale, void** info);
  virtual HRESULT GetIDsOfNames(const ZEMIID& iid, char** names, unsigned int count, unsigned long locale,
                                long* ids);
  virtual HRESULT Invoke(long id, const ZEMIID& iid, unsigned long locale, unsigned short flags, void* params,
                         void* result, void* exception, unsigned int* argumentError);
  // The same, the interface named by its registered interface meta-object.
  virtual HRESULT QueryInterface(const char* interfaceName, void** object);
  virtual ~ZEMBaseUnknown();
  virtual const ZEMMetaObject* GetMetaObject() const;
  virtual const char* IsA() const;
  virtual int IsAKindOf(const char* name) const;
  virtual ZEMBaseUnknown* GetImpl(int kind = 0) const;
  virtual void SetImpl(ZEMBaseUnknown* impl);
  virtual int IsNull() const;
  virtual int IsEqual(const ZEMBaseUnknown* other) const;
  virtual HRESULT ChangeComponentState(int fromState, int toState, const void* context);

  static const ZEMMetaObject* MetaObject();

  // The class allocator of the component model: objects of every class are
  // allocated and freed through it.
  // The nothrow form answers null when no storage is left.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block);
  static void operator delete(void* block, const std::nothrow_t&) noexcept;

  unsigned long GetReferenceCount() const { return _RefCount.load(); }

  // Objects constructed and not yet destroyed, of every class, in the process.
  static long GetLiveObjectCount();
  // Makes the next count allocations of the class allocator fail, as when
  // memory runs out (the nothrow form answers null, the other throws).
  static void FailNextAllocations(int count);

 private:
  std::atomic<unsigned long> _RefCount;
  ZEMBaseUnknown* _Impl = nullptr;
};
