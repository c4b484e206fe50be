// Interface objects ("ties"): the object that gives a late type one
// interface by forwarding each call to an extension. A tie class derives
// from its interface, holds a ZEMTieData and answers its ZEMBaseUnknown
// operations with the Tie_ functions below. A tie holds one reference on
// its object and one on its extension, given back when it is destroyed;
// what Tie_Link answers carries a new reference, owned by the caller.
#pragma once

#include <atomic>
#include <mutex>

#include "ZEMBaseUnknown.h"
#include "ZEMMetaClass.h"

// Makes a new extension object (one reference, for the caller), or null.
typedef ZEMBaseUnknown* (*ZEMTieExtensionMaker)();

// What a tie knows: its meta-class, its object, its extension, its count.
class ZEMTieData {
 public:
  // owner: the tie object this data belongs to.
  explicit ZEMTieData(ZEMBaseUnknown* owner) : _Owner(owner) {}
  ZEMTieData(const ZEMTieData&) = delete;
  ZEMTieData& operator=(const ZEMTieData&) = delete;

  ZEMBaseUnknown* GetOwner() const { return _Owner; }
  const ZEMMetaClass* GetMetaClass() const { return _Meta; }
  // The implementation object (null for an interface of the late type itself).
  ZEMBaseUnknown* GetObject() const { return _Object; }
  // The extension the tie holds (borrowed).
  ZEMBaseUnknown* GetExtension() const { return _Extension; }
  unsigned long GetReferenceCount() const { return _RefCount.load(); }

 private:
  friend ZEMBaseUnknown* Tie_Construct(ZEMTieData&, const ZEMMetaClass*, ZEMBaseUnknown*, const char*, int,
                                       ZEMBaseUnknown*, ZEMTieExtensionMaker, ZEMBaseUnknown*);
  friend unsigned long Tie_AddRef(ZEMTieData&);
  friend unsigned long Tie_Release(ZEMTieData&);
  friend void Tie_Destruct(ZEMTieData&);

  ZEMBaseUnknown* _Owner;
  const ZEMMetaClass* _Meta = nullptr;
  ZEMBaseUnknown* _Object = nullptr;     // one reference held
  ZEMBaseUnknown* _Extension = nullptr;  // one reference held
  std::atomic<unsigned long> _RefCount{1};
};

// The tie already linked to object for iid (other itself when it is one),
// with a new reference; null when there is none.
ZEMBaseUnknown* Tie_Link(ZEMBaseUnknown* object, ZEMBaseUnknown* other, const ZEMIID& iid);

// Binds a fresh tie to object (a reference is taken on it) and to an
// extension of the class extensionId: kept, the extension a former binding
// made, shared by every tie of the creator when extensionKind is
// ZEMClassExtension; otherwise one that make creates. A linked meta-class
// links the tie to object. Answers the extension to keep for the next
// binding (kept, or the one just made, whose first reference goes to the
// keeper), or null when no extension could be had: the tie is then unbound
// and only to be destroyed. other, the object the query came through, is
// not kept.
ZEMBaseUnknown* Tie_Construct(ZEMTieData& tie, const ZEMMetaClass* meta, ZEMBaseUnknown* object,
                              const char* extensionId, int extensionKind, ZEMBaseUnknown* kept,
                              ZEMTieExtensionMaker make, ZEMBaseUnknown* other);

// QueryInterface of a tie: itself for its own interface, its object's
// answer for any other.
HRESULT Tie_Query(const ZEMMetaClass* meta, ZEMTieData& tie, const ZEMIID& iid, void** object);
unsigned long Tie_AddRef(ZEMTieData& tie);
// Answers the references left; at 0 the tie is unlinked and its owner
// deletes itself.
unsigned long Tie_Release(ZEMTieData& tie);
// The automation operations, answered by the tie's object.
HRESULT Tie_GetTypeInfoCount(const ZEMMetaClass* meta, ZEMTieData& tie, unsigned int* count);
HRESULT Tie_GetTypeInfo(const ZEMMetaClass* meta, ZEMTieData& tie, unsigned int index, unsigned long locale,
                        void** info);
HRESULT Tie_GetIDsOfNames(const ZEMMetaClass* meta, ZEMTieData& tie, const ZEMIID& iid, char** names,
                          unsigned int count, unsigned long locale, long* ids);
HRESULT Tie_Invoke(const ZEMMetaClass* meta, ZEMTieData& tie, long id, const ZEMIID& iid, unsigned long locale,
                   unsigned short flags, void* params, void* result, void* exception, unsigned int* argumentError);
// Unlinks the tie and gives back its references on its extension and object.
void Tie_Destruct(ZEMTieData& tie);

// The call context of one forwarded operation, on the caller's stack: Run
// binds a shared extension to the tie's object for the call, and the
// destructor restores the binding it found.
class Tie_StackCtx {
 public:
  explicit Tie_StackCtx(const ZEMTieData& tie) : _Tie(tie) {}
  ~Tie_StackCtx();
  Tie_StackCtx(const Tie_StackCtx&) = delete;
  Tie_StackCtx& operator=(const Tie_StackCtx&) = delete;

  // The extension to call: kept, bound to the tie's object, when held is
  // the shared extension kept; held otherwise. A kept extension is bound
  // for one call at a time in the process: the binding holds
  // Tie_KeptExtensionLock() until the context goes.
  ZEMBaseUnknown* Run(ZEMBaseUnknown* held, ZEMBaseUnknown* kept);

 private:
  void Restore();

  const ZEMTieData& _Tie;
  ZEMBaseUnknown* _Bound = nullptr;
  ZEMBaseUnknown* _Previous = nullptr;
  std::unique_lock<std::recursive_mutex> _Binding;
};

// The lock of the kept extensions and of their creators' state, shared by
// every creator: calls on several threads take turns (recursive, as a call
// through one tie may reach another).
std::recursive_mutex& Tie_KeptExtensionLock();

// Holds the extension a creator keeps between bindings, and gives back its
// reference when the module goes away. Constant-initialised, so it is ready
// before any static constructor runs.
class ZEMTieKeptExtension {
 public:
  constexpr ZEMTieKeptExtension() = default;
  ~ZEMTieKeptExtension();
  ZEMTieKeptExtension(const ZEMTieKeptExtension&) = delete;
  ZEMTieKeptExtension& operator=(const ZEMTieKeptExtension&) = delete;

  ZEMBaseUnknown* Get() const { return _Extension; }
  // Keeps extension (taking over the reference Tie_Construct gave it).
  void Keep(ZEMBaseUnknown* extension);

 private:
  ZEMBaseUnknown* _Extension = nullptr;
};
