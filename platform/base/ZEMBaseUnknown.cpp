/*
 * Implements the reference-counted root object: interface lookup, lifetime, the class allocator
 * and plain defaults for the virtual methods. A query by name is turned into one by identifier,
 * which tries the object itself through its meta-object and then the component dictionary. The
 * Release that brings the count to zero deletes the object, and its storage goes back through the
 * class's operator delete. Two process-wide atomics sit beside this: the number of live objects
 * and the number of allocations still to fail.
 */
#include "ZEMBaseUnknown.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "ZEMComponentDictionary.h"

const ZEMIID IID_ZEMBaseUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {
std::atomic<long> liveObjects{0};
std::atomic<int> failingAllocations{0};

// True when an allocation is to fail on purpose, using up one of them.
bool TakeFailingAllocation() {
  int left = failingAllocations.load();
  // A failed exchange reloads left, so the loop retries until it takes one failure or finds none.
  // With 1 left and two threads racing, one gets true and the other rereads 0 and gets false.
  while (left > 0)
    if (failingAllocations.compare_exchange_weak(left, left - 1)) return true;
  return false;
}
}  // namespace

ZEMBaseUnknown::ZEMBaseUnknown() : _RefCount(1) { ++liveObjects; }
ZEMBaseUnknown::~ZEMBaseUnknown() { --liveObjects; }

long ZEMBaseUnknown::GetLiveObjectCount() { return liveObjects.load(); }
// Replaces what is left of an earlier count instead of adding to it; a negative count clears it.
void ZEMBaseUnknown::FailNextAllocations(int count) { failingAllocations = count > 0 ? count : 0; }

const ZEMMetaObject* ZEMBaseUnknown::MetaObject() {
  static const ZEMMetaObject* meta =
      fct_RetrieveMetaObject("ZEMBaseUnknown", 1, nullptr, "ZEMNull", "ZEMBase", sizeof(ZEMBaseUnknown));
  return meta;
}

HRESULT ZEMBaseUnknown::QueryInterface(const ZEMIID& iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (iid == IID_ZEMBaseUnknown) {
    // The caller's reference is taken before the pointer is handed out.
    AddRef();
    *object = this;
    return S_OK;
  }
  const ZEMMetaObject* meta = GetMetaObject();
  const ZEMMetaObject* interfaceMeta = ZEMFindInterfaceMetaObject(iid);
  if (meta && interfaceMeta && meta->IsAKindOf(interfaceMeta->GetClassName())) {
    AddRef();
    *object = this;
    return S_OK;
  }
  if (!meta) return E_NOINTERFACE;
  return ZEMQueryThroughDictionary(GetImpl(), this, meta->GetLateTypeName(), iid, object);
}

HRESULT ZEMBaseUnknown::QueryInterface(const char* interfaceName, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (!interfaceName) return E_INVALIDARG;
  // The root name maps straight to its identifier, so it needs no registry lookup.
  if (std::strcmp(interfaceName, "ZEMBaseUnknown") == 0) return QueryInterface(IID_ZEMBaseUnknown, object);
  const ZEMMetaObject* interfaceMeta = ZEMFindMetaObject(interfaceName);
  if (!interfaceMeta || !interfaceMeta->GetInterfaceId()) return E_NOINTERFACE;
  return QueryInterface(*interfaceMeta->GetInterfaceId(), object);
}

unsigned long ZEMBaseUnknown::AddRef() { return ++_RefCount; }

unsigned long ZEMBaseUnknown::Release() {
  // The result of the atomic decrement is kept because _RefCount can't be read after the delete,
  // and only one thread can see it reach zero.
  unsigned long left = --_RefCount;
  if (left == 0) delete this;
  return left;
}

HRESULT ZEMBaseUnknown::GetTypeInfoCount(unsigned int* count) {
  if (count) *count = 0;
  return E_FAIL;
}
HRESULT ZEMBaseUnknown::GetTypeInfo(unsigned int, unsigned long, void** info) {
  if (info) *info = nullptr;
  return E_FAIL;
}
HRESULT ZEMBaseUnknown::GetIDsOfNames(const ZEMIID&, char**, unsigned int, unsigned long, long*) { return E_FAIL; }
HRESULT ZEMBaseUnknown::Invoke(long, const ZEMIID&, unsigned long, unsigned short, void*, void*, void*,
                               unsigned int*) {
  return E_FAIL;
}

const ZEMMetaObject* ZEMBaseUnknown::GetMetaObject() const { return MetaObject(); }
const char* ZEMBaseUnknown::IsA() const { return GetMetaObject()->IsA(); }
int ZEMBaseUnknown::IsAKindOf(const char* name) const { return GetMetaObject()->IsAKindOf(name); }
// Without a SetImpl the object is its own implementation, so the result is never null.
ZEMBaseUnknown* ZEMBaseUnknown::GetImpl(int) const { return _Impl ? _Impl : const_cast<ZEMBaseUnknown*>(this); }
void ZEMBaseUnknown::SetImpl(ZEMBaseUnknown* impl) { _Impl = impl; }
int ZEMBaseUnknown::IsNull() const { return 0; }
int ZEMBaseUnknown::IsEqual(const ZEMBaseUnknown* other) const {
  // Two objects sharing one implementation compare equal.
  return other && other->GetImpl() == GetImpl() ? 1 : 0;
}
HRESULT ZEMBaseUnknown::ChangeComponentState(int, int, const void*) { return S_OK; }

void* ZEMBaseUnknown::operator new(size_t size) {
  // malloc(0) may return null, which would look like exhausted memory, so at least one byte is
  // requested.
  void* block = TakeFailingAllocation() ? nullptr : std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}
void* ZEMBaseUnknown::operator new(size_t size, const std::nothrow_t&) noexcept {
  return TakeFailingAllocation() ? nullptr : std::malloc(size ? size : 1);
}
void ZEMBaseUnknown::operator delete(void* block) { std::free(block); }
void ZEMBaseUnknown::operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
