// The interface object that gives the session-properties late type
// ZEMICreateInstance, forwarding to the create-instance extension.
#include <memory>
#include <new>

#include "ZEMEKovexDefaultSessionPropertiesCreateInstance.h"
#include "ZEMKovexDefaultSessionProperties.h"
#include "ZEMTie.h"

namespace {

constinit std::unique_ptr<ZEMMetaClass> tieMetaClass;
constinit ZEMTieKeptExtension keptExtension;

const ZEMMetaClass* TieMetaClass() {
  if (!tieMetaClass)
    tieMetaClass.reset(new (std::nothrow) ZEMMetaClass(IID_ZEMICreateInstance, "ZEMICreateInstance",
                                                       ZEMICreateInstance::MetaObject(),
                                                       ZEMEKovexDefaultSessionPropertiesCreateInstance::MetaObject(),
                                                       ZEMClassTie));
  return tieMetaClass.get();
}

ZEMBaseUnknown* MakeExtension() { return new (std::nothrow) ZEMEKovexDefaultSessionPropertiesCreateInstance; }

class TIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance : public ZEMICreateInstance {
 public:
  TIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance() : _Tie(this) {}
  ~TIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance() override { Tie_Destruct(_Tie); }
  TIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance(
      const TIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance&) = delete;
  TIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance& operator=(
      const TIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance&) = delete;

  ZEMTieData& TieData() { return _Tie; }

  HRESULT QueryInterface(const ZEMIID& iid, void** object) override {
    return Tie_Query(TieMetaClass(), _Tie, iid, object);
  }
  using ZEMBaseUnknown::QueryInterface;
  unsigned long AddRef() override { return Tie_AddRef(_Tie); }
  unsigned long Release() override {
    unsigned long left = Tie_Release(_Tie);
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(unsigned int* count) override { return Tie_GetTypeInfoCount(TieMetaClass(), _Tie, count); }
  HRESULT GetTypeInfo(unsigned int index, unsigned long locale, void** info) override {
    return Tie_GetTypeInfo(TieMetaClass(), _Tie, index, locale, info);
  }
  HRESULT GetIDsOfNames(const ZEMIID& iid, char** names, unsigned int count, unsigned long locale,
                        long* ids) override {
    return Tie_GetIDsOfNames(TieMetaClass(), _Tie, iid, names, count, locale, ids);
  }
  HRESULT Invoke(long id, const ZEMIID& iid, unsigned long locale, unsigned short flags, void* params, void* result,
                 void* exception, unsigned int* argumentError) override {
    return Tie_Invoke(TieMetaClass(), _Tie, id, iid, locale, flags, params, result, exception, argumentError);
  }
  const ZEMMetaObject* GetMetaObject() const override { return TieMetaClass(); }

  HRESULT CreateInstance(void** object) override {
    Tie_StackCtx context(_Tie);
    ZEMBaseUnknown* extension = _Tie.GetExtension();
    if (keptExtension.Get()) extension = context.Run(extension, keptExtension.Get());
    return static_cast<ZEMEKovexDefaultSessionPropertiesCreateInstance*>(extension)->CreateInstance(object);
  }

 private:
  ZEMTieData _Tie;
};

}  // namespace

ZEMBaseUnknown* CreateTIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance(ZEMBaseUnknown* object,
                                                                                        ZEMBaseUnknown* other) {
  const ZEMMetaClass* meta = TieMetaClass();
  if (!meta) return nullptr;
  auto* tie = new (std::nothrow) TIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance;
  if (!tie) return nullptr;
  const ZEMMetaObject* extensionMeta = meta->GetExtensionMetaClass();
  ZEMBaseUnknown* kept = Tie_Construct(tie->TieData(), meta, object, extensionMeta->GetClassName(),
                                       extensionMeta->GetClassKind(), keptExtension.Get(), &MakeExtension, other);
  if (!kept) {
    tie->Release();
    return nullptr;
  }
  keptExtension.Keep(kept);
  return tie;
}
