#include "ZEMBaseUnknown.h"

#include <cstdlib>
#include <cstring>
#include <new>

const ZEMIID IID_ZEMBaseUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

ZEMBaseUnknown::ZEMBaseUnknown() : _RefCount(1) {}
ZEMBaseUnknown::~ZEMBaseUnknown() = default;

const ZEMMetaObject* ZEMBaseUnknown::MetaObject() {
  static const ZEMMetaObject* meta =
      fct_RetrieveMetaObject("ZEMBaseUnknown", 1, nullptr, "ZEMNull", "ZEMBase", sizeof(ZEMBaseUnknown));
  return meta;
}

HRESULT ZEMBaseUnknown::QueryInterface(const ZEMIID& iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (iid == IID_ZEMBaseUnknown) {
    AddRef();
    *object = this;
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT ZEMBaseUnknown::QueryInterface(const char* interfaceName, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (interfaceName && std::strcmp(interfaceName, "ZEMBaseUnknown") == 0) {
    AddRef();
    *object = this;
    return S_OK;
  }
  return E_NOINTERFACE;
}

unsigned long ZEMBaseUnknown::AddRef() { return ++_RefCount; }

unsigned long ZEMBaseUnknown::Release() {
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
ZEMBaseUnknown* ZEMBaseUnknown::GetImpl(int) const { return _Impl ? _Impl : const_cast<ZEMBaseUnknown*>(this); }
void ZEMBaseUnknown::SetImpl(ZEMBaseUnknown* impl) { _Impl = impl; }
int ZEMBaseUnknown::IsNull() const { return 0; }
int ZEMBaseUnknown::IsEqual(const ZEMBaseUnknown* other) const {
  return other && other->GetImpl() == GetImpl() ? 1 : 0;
}
HRESULT ZEMBaseUnknown::ChangeComponentState(int, int, const void*) { return S_OK; }

void* ZEMBaseUnknown::operator new(size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}
void ZEMBaseUnknown::operator delete(void* block) { std::free(block); }
