// The part every interface object of the session-properties component
// shares: the ZEMBaseUnknown operations answered through the Tie_ functions,
// the extension bound for one call, and the creator. A tie class derives
// from ZEMKovexSessionPropertiesTie<Tie, Interface, Extension>, names its
// interface in kIID, kInterfaceName and kClassKind, and forwards the
// interface's own operations to BoundExtension. Create answers a tie with
// one reference, owned by the caller.
#pragma once

#include <memory>
#include <new>

#include "ZEMMetaClass.h"
#include "ZEMTie.h"

template <class Tie, class Interface, class Extension>
class ZEMKovexSessionPropertiesTie : public Interface {
 public:
  ZEMKovexSessionPropertiesTie() : _Tie(this) {}
  ~ZEMKovexSessionPropertiesTie() override { Tie_Destruct(_Tie); }
  ZEMKovexSessionPropertiesTie(const ZEMKovexSessionPropertiesTie&) = delete;
  ZEMKovexSessionPropertiesTie& operator=(const ZEMKovexSessionPropertiesTie&) = delete;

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

  // The tie of object for a query that came through other: for a linked
  // class the one already linked, else a fresh one bound to the extension;
  // null when memory runs out.
  static ZEMBaseUnknown* Create(ZEMBaseUnknown* object, ZEMBaseUnknown* other) {
    std::lock_guard<std::recursive_mutex> hold(Tie_KeptExtensionLock());  // the creator's state is shared
    if constexpr (Tie::kClassKind == ZEMClassTieLinked)
      if (ZEMBaseUnknown* linked = Tie_Link(object, other, Tie::kIID)) return linked;
    const ZEMMetaClass* meta = TieMetaClass();
    if (!meta) return nullptr;
    auto* tie = new (std::nothrow) Tie;
    if (!tie) return nullptr;
    const ZEMMetaObject* extensionMeta = meta->GetExtensionMetaClass();
    ZEMBaseUnknown* kept = Tie_Construct(tie->_Tie, meta, object, extensionMeta->GetClassName(),
                                         extensionMeta->GetClassKind(), _State.kept.Get(), &MakeExtension, other);
    if (!kept) {
      tie->Release();
      return nullptr;
    }
    _State.kept.Keep(kept);
    return tie;
  }

 protected:
  // The extension to call, bound to this tie's object for the call.
  Extension* BoundExtension(Tie_StackCtx& context) {
    ZEMBaseUnknown* extension = _Tie.GetExtension();
    ZEMBaseUnknown* kept = nullptr;
    {
      std::lock_guard<std::recursive_mutex> hold(Tie_KeptExtensionLock());
      kept = _State.kept.Get();
    }
    if (kept) extension = context.Run(extension, kept);
    return static_cast<Extension*>(extension);
  }

  // What a forwarded call's context is made from.
  const ZEMTieData& TieData() const { return _Tie; }

 private:
  // What the creator keeps for the life of the module; the kept extension
  // goes before the meta-class.
  struct CreatorState {
    std::unique_ptr<ZEMMetaClass> meta;
    ZEMTieKeptExtension kept;
  };

  static const ZEMMetaClass* TieMetaClass() {
    if (!_State.meta)
      _State.meta.reset(new (std::nothrow) ZEMMetaClass(Tie::kIID, Tie::kInterfaceName, Interface::MetaObject(),
                                                        Extension::MetaObject(), Tie::kClassKind));
    return _State.meta.get();
  }

  static ZEMBaseUnknown* MakeExtension() { return new (std::nothrow) Extension; }

  static constinit inline CreatorState _State{};
  ZEMTieData _Tie;
};
