/*
 * Keeps one process-wide table that maps a late type name and an interface identifier to the
 * function creating the matching interface object. Registration, removal and lookup share that
 * table under a single mutex. Queries look up a creator, let go of the mutex, then call the
 * creator and hand its object to the caller. Creating an instance is built on such a query: it
 * asks the late type for its ZEMICreateInstance, uses that once and releases it.
 */
#include "ZEMComponentDictionary.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ZEMBaseUnknown.h"
#include "ZEMICreateInstance.h"

namespace {

// Both parts must match, so one late type can hold many interfaces and one interface can serve
// many late types.
struct EntryKey {
  std::string lateType;
  ZEMIID iid;
  bool operator==(const EntryKey& other) const { return lateType == other.lateType && iid == other.iid; }
};

// Hashes the identifier by its raw bytes, in step with ZEMIID's own equality, which is a memcmp:
// equal keys therefore give equal hashes.
struct EntryKeyHash {
  size_t operator()(const EntryKey& key) const {
    size_t hash = std::hash<std::string>()(key.lateType);
    unsigned char bytes[sizeof(ZEMIID)];
    std::memcpy(bytes, &key.iid, sizeof bytes);
    for (unsigned char byte : bytes) hash = hash * 131 + byte;
    return hash;
  }
};

// The meta-objects are held as plain pointers and are not owned by the entry.
struct Entry {
  const ZEMMetaObject* extensionMeta;
  const ZEMMetaObject* interfaceMeta;
  ZEMTieCreator creator;
  int state;
};

struct Dictionary {
  std::mutex lock;
  std::unordered_map<EntryKey, Entry, EntryKeyHash> entries;
};

// Lives to the very end of the process, so that modules may unregister in
// their own static destruction whatever the order of unloading.
Dictionary& TheDictionary() {
  static Dictionary* dictionary = new Dictionary;
  return *dictionary;
}

}  // namespace

HRESULT ZEMFillDictionary(const ZEMMetaObject* extensionMeta, const ZEMMetaObject* interfaceMeta,
                          ZEMTieCreator creator, const void* reserved, int state) {
  if (!extensionMeta || !interfaceMeta || !creator || reserved) return E_INVALIDARG;
  const ZEMIID* iid = interfaceMeta->GetInterfaceId();
  if (!iid) return E_INVALIDARG;
  Dictionary& dictionary = TheDictionary();
  std::lock_guard<std::mutex> guard(dictionary.lock);
  // emplace leaves an existing entry as it is, even an inactive one, so a second registration for
  // the same pair gives E_FAIL and does not replace the creator.
  bool added = dictionary.entries
                   .emplace(EntryKey{extensionMeta->GetLateTypeName(), *iid},
                            Entry{extensionMeta, interfaceMeta, creator, state})
                   .second;
  return added ? S_OK : E_FAIL;
}

HRESULT ZEMRemoveFromDictionary(const ZEMMetaObject* extensionMeta, const ZEMMetaObject* interfaceMeta,
                                ZEMTieCreator creator) {
  if (!extensionMeta || !interfaceMeta || !creator) return E_INVALIDARG;
  const ZEMIID* iid = interfaceMeta->GetInterfaceId();
  if (!iid) return E_INVALIDARG;
  Dictionary& dictionary = TheDictionary();
  std::lock_guard<std::mutex> guard(dictionary.lock);
  auto it = dictionary.entries.find(EntryKey{extensionMeta->GetLateTypeName(), *iid});
  // The creator must match too: a module whose registration was refused as a duplicate cannot
  // remove the entry of the one that came first.
  if (it == dictionary.entries.end() || it->second.creator != creator) return S_FALSE;
  dictionary.entries.erase(it);
  return S_OK;
}

ZEMTieCreator ZEMLookupDictionary(const char* lateType, const ZEMIID& iid) {
  if (!lateType) return nullptr;
  Dictionary& dictionary = TheDictionary();
  std::lock_guard<std::mutex> guard(dictionary.lock);
  auto it = dictionary.entries.find(EntryKey{lateType, iid});
  // Callers cannot tell an inactive entry from an absent one; both answer null.
  if (it == dictionary.entries.end() || it->second.state != ZEMDictionaryActive) return nullptr;
  return it->second.creator;
}

HRESULT ZEMQueryThroughDictionary(ZEMBaseUnknown* object, ZEMBaseUnknown* other, const char* lateType,
                                  const ZEMIID& iid, void** result) {
  if (!result) return E_INVALIDARG;
  *result = nullptr;
  // A null lateType also ends as E_NOINTERFACE here, because the lookup answers null for it.
  ZEMTieCreator creator = ZEMLookupDictionary(lateType, iid);
  if (!creator) return E_NOINTERFACE;
  // The creator is called without the lock: it may query the dictionary.
  ZEMBaseUnknown* tie = creator(object, other);
  if (!tie) return E_OUTOFMEMORY;
  *result = tie;
  return S_OK;
}

HRESULT ZEMQueryLateTypeInterface(const char* lateType, const ZEMIID& iid, void** result) {
  if (!lateType || !result) return E_INVALIDARG;
  // The two nulls tell the creator that the query is on the late type itself, with no object
  // behind it.
  return ZEMQueryThroughDictionary(nullptr, nullptr, lateType, iid, result);
}

HRESULT ZEMQueryLateTypeInterface(const char* lateType, const char* interfaceName, void** result) {
  if (!lateType || !interfaceName || !result) return E_INVALIDARG;
  *result = nullptr;
  const ZEMMetaObject* meta = ZEMFindMetaObject(interfaceName);
  // The name resolves only if its meta-object is already registered. A name that belongs to a
  // class without an interface identifier is refused in the same way.
  if (!meta || !meta->GetInterfaceId()) return E_NOINTERFACE;
  return ZEMQueryThroughDictionary(nullptr, nullptr, lateType, *meta->GetInterfaceId(), result);
}

HRESULT ZEMCreateLateTypeInstance(const char* lateType, ZEMBaseUnknown** object) {
  if (!lateType || !object) return E_INVALIDARG;
  *object = nullptr;
  void* factory = nullptr;
  HRESULT status = ZEMQueryLateTypeInterface(lateType, IID_ZEMICreateInstance, &factory);
  if (FAILED(status)) return status;
  // The void pointer was stored from a ZEMBaseUnknown pointer, so it must go back to that type
  // before the downcast.
  ZEMICreateInstance* creator = static_cast<ZEMICreateInstance*>(static_cast<ZEMBaseUnknown*>(factory));
  void* created = nullptr;
  status = creator->CreateInstance(&created);
  // The factory's reference is given back whether or not the creation succeeded; on failure
  // *object stays null.
  creator->Release();
  if (SUCCEEDED(status)) *object = static_cast<ZEMBaseUnknown*>(created);
  return status;
}
