/*
 * Keeps one reference-counted import manager for the whole process and builds managers for single
 * parsed documents on top of it. A document's manager picks its source once, in its constructor:
 * the manager it is given, else the process-wide one, else its own file reading. The process-wide
 * manager therefore has to exist before a document's manager is created for that one to read
 * through it. Each holder keeps its own reference, so releasing the process-wide manager leaves
 * documents that already delegate to it working.
 */
#include "ZEMKovexImportManagerFactory.h"

#include <mutex>

#include "ZEMKovexImportManager.h"

namespace {
// The process-wide manager; parsers on several threads get, create and
// release it at once.
std::mutex theManagerLock;
// Guarded by theManagerLock; while not null it stands for one reference owned by the factory.
ZEMIKovexImportManager* theManager = nullptr;

// A manager for one parsed document: entries come from where the manager it
// delegates to reads them (an archive, or files); with none to delegate to,
// it reads files itself.
class ZEMKovexLocalImportManager : public ZEMKovexImportManager {
 public:
  // delegate: a reference is taken; null takes the process-wide manager.
  ZEMKovexLocalImportManager(ZEMLightXmlElementItf* root, ZEMIKovexImportManager* delegate) : _Root(root) {
    if (delegate) {
      delegate->AddRef();
      _Shared = delegate;
    } else {
      // Answers a pointer that already carries a reference, or null, so no AddRef follows here and
      // the destructor's Release balances both branches.
      ZEMKovexImportManagerFactory::GetKovexImportManager(_Shared);
    }
  }
  HRESULT GetXmlEntry(const ZEMUnicodeString& name, ZEMLightXmlElementItf*& root) override {
    return _Shared ? _Shared->GetXmlEntry(name, root) : ZEMKovexImportManager::GetXmlEntry(name, root);
  }
  HRESULT GetRootXmlEntry(const ZEMUnicodeString& name, ZEMLightXmlElementItf*& root) override {
    return _Shared ? _Shared->GetRootXmlEntry(name, root) : ZEMKovexImportManager::GetRootXmlEntry(name, root);
  }
  HRESULT GetEntryBuffer(const ZEMUnicodeString& name, unsigned char*& bytes, unsigned int& length) override {
    return _Shared ? _Shared->GetEntryBuffer(name, bytes, length)
                   : ZEMKovexImportManager::GetEntryBuffer(name, bytes, length);
  }
  HRESULT GetTextureImage(const ZEMUnicodeString& name, ZEMBaseUnknown*& image) override {
    return _Shared ? _Shared->GetTextureImage(name, image) : ZEMKovexImportManager::GetTextureImage(name, image);
  }
  // Without a delegate there is nothing to list, though files can still be read by name; a count
  // of 0 agrees with E_INVALIDARG for every index below.
  unsigned int GetEntryCount() override { return _Shared ? _Shared->GetEntryCount() : 0; }
  HRESULT GetEntryName(unsigned int index, ZEMUnicodeString& name) override {
    return _Shared ? _Shared->GetEntryName(index, name) : E_INVALIDARG;
  }
  HRESULT GetEntryTime(unsigned int index, int64_t& time) override {
    return _Shared ? _Shared->GetEntryTime(index, time) : E_INVALIDARG;
  }
  ZEMLightXmlElementItf* GetRoot() const { return _Root; }

 protected:
  ~ZEMKovexLocalImportManager() override {
    if (_Shared) _Shared->Release();
  }

 private:
  ZEMLightXmlElementItf* _Root;
  ZEMIKovexImportManager* _Shared = nullptr;
};
}  // namespace

HRESULT ZEMKovexImportManagerFactory::GetKovexImportManager(ZEMIKovexImportManager*& manager) {
  // Held across the AddRef: otherwise another thread could release the last reference between
  // reading the pointer and counting it.
  std::lock_guard<std::mutex> hold(theManagerLock);
  manager = theManager;
  // S_FALSE is a success code, so SUCCEEDED does not tell this case apart; test the pointer or
  // compare with S_OK.
  if (!manager) return S_FALSE;
  manager->AddRef();
  return S_OK;
}

HRESULT ZEMKovexImportManagerFactory::CreateKovexImportManager() {
  std::lock_guard<std::mutex> hold(theManagerLock);
  if (theManager) return S_FALSE;
  theManager = new ZEMKovexImportManager;
  return S_OK;
}

HRESULT ZEMKovexImportManagerFactory::ReleaseKovexImportManager() {
  ZEMIKovexImportManager* manager = nullptr;
  {
    // Only the hand-over of the pointer is locked. Release may run the destructor, and
    // theManagerLock is not recursive, so a call back into the factory from there would deadlock.
    std::lock_guard<std::mutex> hold(theManagerLock);
    if (!theManager) return S_FALSE;
    manager = theManager;
    theManager = nullptr;
  }
  manager->Release();
  return S_OK;
}

HRESULT ZEMKovexLocalImportManagerFactory::CreateKovexLocalImportManager(ZEMLightXmlElementItf* root,
                                                                         ZEMIKovexImportManager*& manager) {
  return CreateKovexLocalImportManager(root, nullptr, manager);
}

HRESULT ZEMKovexLocalImportManagerFactory::CreateKovexLocalImportManager(ZEMLightXmlElementItf* root,
                                                                         ZEMIKovexImportManager* entries,
                                                                         ZEMIKovexImportManager*& manager) {
  // The reference the new object starts with passes to the caller. Running out of memory throws
  // std::bad_alloc instead of giving a status.
  manager = new ZEMKovexLocalImportManager(root, entries);
  return S_OK;
}
