/*
 * Keeps one process-wide flag behind a reference-counted interface. The accessor creates the
 * controller on first use, and later callers share that object, so a value set by one is read by
 * the others through the atomic.
 */
#include "ZEMKovexSettingCtrl.h"

#include <atomic>

namespace {

class ZEMKovexSettingCtrl final : public ZEMIKovexExportSettingAtt {
 public:
  const ZEMMetaObject* GetMetaObject() const override { return MetaObject(); }
  static const ZEMMetaObject* MetaObject() {
    static const ZEMMetaObject* meta = fct_RetrieveMetaObject(
        "ZEMKovexSettingCtrl", 1, ZEMBaseUnknown::MetaObject(), "ZEMNull", "ZEMKovexInterfaces",
        sizeof(ZEMKovexSettingCtrl));
    return meta;
  }

  HRESULT GetLumoAdhesion(int& adhesion) const override {
    adhesion = _LumoAdhesion.load() ? 1 : 0;
    return S_OK;
  }
  HRESULT SetLumoAdhesion(int adhesion) override {
    // Any non-zero value is stored as true, so after setting 5 the getter gives 1.
    _LumoAdhesion.store(adhesion != 0);
    return S_OK;
  }

 private:
  std::atomic<bool> _LumoAdhesion{false};
};

}  // namespace

// The process keeps the first reference for its whole life.
ZEMIKovexExportSettingAtt* GetZEMKovexSettingCtrl() {
  static ZEMIKovexExportSettingAtt* const controller = new ZEMKovexSettingCtrl();
  controller->AddRef();
  return controller;
}
