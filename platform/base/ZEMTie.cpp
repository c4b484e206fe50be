/*
 * Binds ties to the object they serve and to the extension that does their work, and keeps a
 * process-wide table in which a linked tie can be found again. Tie_Construct takes the references
 * and enters the tie in the table; Tie_Release removes it when its count reaches 0, and
 * Tie_Destruct gives the references back. Queries for other interfaces and the automation calls go
 * on to the bound object. A mutex guards the table, while a separate recursive lock guards the
 * binding of shared extensions; Tie_Destruct, which needs both, takes the recursive one first.
 */
#include "ZEMTie.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Objects are told apart by address, interface ids by value.
struct LinkKey {
  const ZEMBaseUnknown* object;
  ZEMIID iid;
  bool operator==(const LinkKey& other) const { return object == other.object && iid == other.iid; }
};

struct LinkKeyHash {
  // Folds the id into the pointer's hash byte by byte: a hash of 2 and a byte of 5 give 2 * 131 +
  // 5 = 267. Equal keys hash equally only as long as equal ids have the same bytes.
  size_t operator()(const LinkKey& key) const {
    size_t hash = std::hash<const void*>()(key.object);
    unsigned char bytes[sizeof(ZEMIID)];
    std::memcpy(bytes, &key.iid, sizeof bytes);
    for (unsigned char byte : bytes) hash = hash * 131 + byte;
    return hash;
  }
};

// The linked ties, by object and interface (no reference held).
struct Links {
  std::mutex lock;
  std::unordered_map<LinkKey, ZEMBaseUnknown*, LinkKeyHash> ties;
};

Links& TheLinks() {
  static Links* links = new Links;  // lives to the very end of the process
  return *links;
}

// Runs both at the last release and at destruction; the second run finds nothing of this tie to
// erase. It needs the tie's meta-class and object to build the key, so it must come before those
// are cleared.
void Unlink(ZEMTieData& tie) {
  const ZEMMetaClass* meta = tie.GetMetaClass();
  if (!meta || !meta->IsLinked() || !tie.GetObject()) return;
  Links& links = TheLinks();
  std::lock_guard<std::mutex> guard(links.lock);
  auto it = links.ties.find(LinkKey{tie.GetObject(), *meta->GetInterfaceId()});
  // The entry may belong to another tie for the same object and interface, and that one must stay
  // findable.
  if (it != links.ties.end() && it->second == tie.GetOwner()) links.ties.erase(it);
}

// Recognises a linked tie from the outside: its meta-class names the interface, and GetImpl
// answers the object that Tie_Construct set on it.
bool IsTieFor(const ZEMBaseUnknown* candidate, const ZEMBaseUnknown* object, const ZEMIID& iid) {
  if (!candidate || candidate == object) return false;
  const ZEMMetaObject* meta = candidate->GetMetaObject();
  const ZEMIID* candidateIid = meta ? meta->GetInterfaceId() : nullptr;
  return candidateIid && *candidateIid == iid && meta->GetClassKind() == ZEMClassTieLinked &&
         candidate->GetImpl() == object;
}

}  // namespace

ZEMBaseUnknown* Tie_Link(ZEMBaseUnknown* object, ZEMBaseUnknown* other, const ZEMIID& iid) {
  if (!object) return nullptr;
  // When the query already came through the right tie, the table and its lock are not needed.
  if (IsTieFor(other, object, iid)) {
    other->AddRef();
    return other;
  }
  Links& links = TheLinks();
  std::lock_guard<std::mutex> guard(links.lock);
  auto it = links.ties.find(LinkKey{object, iid});
  if (it == links.ties.end()) return nullptr;
  it->second->AddRef();
  return it->second;
}

ZEMBaseUnknown* Tie_Construct(ZEMTieData& tie, const ZEMMetaClass* meta, ZEMBaseUnknown* object,
                              const char* extensionId, int extensionKind, ZEMBaseUnknown* kept,
                              ZEMTieExtensionMaker make, ZEMBaseUnknown* /*other*/) {
  // Every refusal comes before the first write to the tie, so a refused tie holds no references
  // and Tie_Destruct has none to give back.
  if (!meta || !meta->GetExtensionMetaClass() || !extensionId ||
      std::strcmp(meta->GetExtensionMetaClass()->GetClassName(), extensionId) != 0)
    return nullptr;
  bool shared = extensionKind == ZEMClassExtension;
  ZEMBaseUnknown* extension = shared ? kept : nullptr;
  if (extension) {
    // This reference is the tie's own; the keeper still has the one it got when the extension was
    // made.
    extension->AddRef();
  } else {
    if (!make) return nullptr;
    extension = make();
    if (!extension) return nullptr;
    // A new shared extension thus has two references, one for the keeper and one for the tie. An
    // unshared one serves this tie alone and is bound to the object for good, whereas a shared one
    // is bound for each call by Tie_StackCtx::Run.
    if (shared) extension->AddRef();  // the first reference goes to the keeper
    else extension->SetImpl(object);
  }
  tie._Meta = meta;
  tie._Extension = extension;
  if (object) {
    object->AddRef();
    tie._Object = object;
    tie._Owner->SetImpl(object);
  }
  // Linking comes last because another thread can find the tie as soon as it is in the table.
  // emplace leaves an existing entry alone, so the first tie linked for a key stays the one found.
  if (meta->IsLinked() && object) {
    Links& links = TheLinks();
    std::lock_guard<std::mutex> guard(links.lock);
    links.ties.emplace(LinkKey{object, *meta->GetInterfaceId()}, tie._Owner);
  }
  return shared ? extension : kept;
}

HRESULT Tie_Query(const ZEMMetaClass* meta, ZEMTieData& tie, const ZEMIID& iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (meta && meta->GetInterfaceId() && *meta->GetInterfaceId() == iid) {
    tie.GetOwner()->AddRef();
    *object = tie.GetOwner();
    return S_OK;
  }
  // With an object bound, even IID_ZEMBaseUnknown is answered by the object, so its ties share one
  // identity; a tie without an object answers for itself.
  if (tie.GetObject()) return tie.GetObject()->QueryInterface(iid, object);
  if (iid == IID_ZEMBaseUnknown) {
    tie.GetOwner()->AddRef();
    *object = tie.GetOwner();
    return S_OK;
  }
  return E_NOINTERFACE;
}

unsigned long Tie_AddRef(ZEMTieData& tie) { return ++tie._RefCount; }

unsigned long Tie_Release(ZEMTieData& tie) {
  unsigned long left = --tie._RefCount;
  // Unlinked at once, so that Tie_Link never hands out a tie on its way out.
  if (left == 0) Unlink(tie);
  return left;
}

HRESULT Tie_GetTypeInfoCount(const ZEMMetaClass*, ZEMTieData& tie, unsigned int* count) {
  if (tie.GetObject()) return tie.GetObject()->GetTypeInfoCount(count);
  if (count) *count = 0;
  return E_FAIL;
}

HRESULT Tie_GetTypeInfo(const ZEMMetaClass*, ZEMTieData& tie, unsigned int index, unsigned long locale,
                        void** info) {
  if (tie.GetObject()) return tie.GetObject()->GetTypeInfo(index, locale, info);
  if (info) *info = nullptr;
  return E_FAIL;
}

HRESULT Tie_GetIDsOfNames(const ZEMMetaClass*, ZEMTieData& tie, const ZEMIID& iid, char** names,
                          unsigned int count, unsigned long locale, long* ids) {
  if (tie.GetObject()) return tie.GetObject()->GetIDsOfNames(iid, names, count, locale, ids);
  return E_FAIL;
}

HRESULT Tie_Invoke(const ZEMMetaClass*, ZEMTieData& tie, long id, const ZEMIID& iid, unsigned long locale,
                   unsigned short flags, void* params, void* result, void* exception, unsigned int* argumentError) {
  if (tie.GetObject())
    return tie.GetObject()->Invoke(id, iid, locale, flags, params, result, exception, argumentError);
  return E_FAIL;
}

void Tie_Destruct(ZEMTieData& tie) {
  // Held to the end, so a shared extension is not released while another thread has it bound for a
  // call. Being recursive, it lets the releases below destroy further ties on this thread.
  std::lock_guard<std::recursive_mutex> hold(Tie_KeptExtensionLock());
  Unlink(tie);
  ZEMBaseUnknown* extension = tie._Extension;
  ZEMBaseUnknown* object = tie._Object;
  // The fields are emptied before the releases, so code run by a release that reaches this tie
  // finds it unbound. The extension goes before the object, which an unshared extension was bound
  // to.
  tie._Extension = nullptr;
  tie._Object = nullptr;
  tie._Owner->SetImpl(nullptr);
  if (extension) extension->Release();
  if (object) object->Release();
}

std::recursive_mutex& Tie_KeptExtensionLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;  // outlives every static that calls through a tie
  return *lock;
}

Tie_StackCtx::~Tie_StackCtx() { Restore(); }

// The old binding is put back while the lock is still held; unlocking first could overwrite the
// binding of another thread's call. A second run changes nothing.
void Tie_StackCtx::Restore() {
  if (_Bound) _Bound->SetImpl(_Previous);
  _Bound = nullptr;
  _Previous = nullptr;
  if (_Binding.owns_lock()) _Binding.unlock();
}

ZEMBaseUnknown* Tie_StackCtx::Run(ZEMBaseUnknown* held, ZEMBaseUnknown* kept) {
  if (!kept || held != kept) return held;
  // A context used twice first undoes its earlier binding, or the original one would be lost.
  Restore();
  _Binding = std::unique_lock<std::recursive_mutex>(Tie_KeptExtensionLock());
  ZEMBaseUnknown* current = kept->GetImpl();
  // Calls can nest: if the extension is bound to A and a call through it reaches a tie on B, A is
  // remembered here and bound again afterwards. An extension that answers itself counts as unbound
  // and is stored as null.
  _Previous = current == kept ? nullptr : current;
  _Bound = kept;
  kept->SetImpl(_Tie.GetObject());
  return kept;
}

ZEMTieKeptExtension::~ZEMTieKeptExtension() {
  if (_Extension) _Extension->Release();
  _Extension = nullptr;
}

void ZEMTieKeptExtension::Keep(ZEMBaseUnknown* extension) {
  // Tie_Construct hands back the same pointer, without a further keeper's reference, when it
  // reuses the extension. Releasing here would give up the one reference the keeper has.
  if (extension == _Extension) return;
  if (_Extension) _Extension->Release();
  _Extension = extension;
}
