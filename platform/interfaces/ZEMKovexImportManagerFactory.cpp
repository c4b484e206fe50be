#include "ZEMKovexImportManagerFactory.h"

#include "ZEMKovexImportManager.h"

namespace {
ZEMIKovexImportManager* theManager = nullptr;

// A manager for one parsed document: entries come from where the
// process-wide manager reads them (its archive, or files).
class ZEMKovexLocalImportManager : public ZEMKovexImportManager {
 public:
  explicit ZEMKovexLocalImportManager(ZEMLightXmlElementItf* root) : _Root(root) {
    ZEMKovexImportManagerFactory::GetKovexImportManager(_Shared);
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
  manager = theManager;
  if (!manager) return S_FALSE;
  manager->AddRef();
  return S_OK;
}

HRESULT ZEMKovexImportManagerFactory::CreateKovexImportManager() {
  if (theManager) return S_FALSE;
  theManager = new ZEMKovexImportManager;
  return S_OK;
}

HRESULT ZEMKovexImportManagerFactory::ReleaseKovexImportManager() {
  if (!theManager) return S_FALSE;
  ZEMIKovexImportManager* manager = theManager;
  theManager = nullptr;
  manager->Release();
  return S_OK;
}

HRESULT ZEMKovexLocalImportManagerFactory::CreateKovexLocalImportManager(ZEMLightXmlElementItf* root,
                                                                         ZEMIKovexImportManager*& manager) {
  manager = new ZEMKovexLocalImportManager(root);
  return S_OK;
}
