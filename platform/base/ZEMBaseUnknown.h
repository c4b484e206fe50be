// ZEMBaseUnknown: root class of the component model, reference counted.
// An object starts with one reference, owned by its creator; the last
// Release deletes it.
#pragma once

#include <atomic>
#include <cstddef>

#include "ZEMIID.h"
#include "ZEMMetaObject.h"
#include "ZEMStatus.h"

class ZEMBaseUnknown {
 public:
  ZEMBaseUnknown();

  virtual HRESULT QueryInterface(const ZEMIID& iid, void** object);
  virtual unsigned long AddRef();
  virtual unsigned long Release();
  virtual HRESULT GetTypeInfoCount(unsigned int* count);
  virtual HRESULT GetTypeInfo(unsigned int index, unsigned long locale, void** info);
  virtual HRESULT GetIDsOfNames(const ZEMIID& iid, char** names, unsigned int count, unsigned long locale,
                                long* ids);
  virtual HRESULT Invoke(long id, const ZEMIID& iid, unsigned long locale, unsigned short flags, void* params,
                         void* result, void* exception, unsigned int* argumentError);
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
  static void* operator new(size_t size);
  static void operator delete(void* block);

  unsigned long GetReferenceCount() const { return _RefCount.load(); }

 private:
  std::atomic<unsigned long> _RefCount;
  ZEMBaseUnknown* _Impl = nullptr;
};
