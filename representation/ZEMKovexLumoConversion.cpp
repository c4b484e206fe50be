// XML representation -> scene -> Lumo block, with the adhesion switch of
// the writer set for one write when the export settings ask for it.
#include "ZEMKovexLumoConversion.h"

#include "ZEMKovexSettingCtrl.h"
#include "ZEMKovexXMLStreamOptions.h"
#include "ZEMReadXML.h"
#include "ZEMWriteLumo.h"

namespace {
// The switch is process-wide: it is saved, set as the settings ask, and
// put back when the scope ends, whether the write succeeded or not.
class AdhesionForOneWrite {
 public:
  AdhesionForOneWrite() : _Saved(ZEMGetLUMOAdhesionActivated()) {
    ZEMIKovexExportSettingAtt* settings = GetZEMKovexSettingCtrl();
    if (!settings) return;
    int wanted = 0;
    settings->GetLumoAdhesion(wanted);
    settings->Release();
    if (wanted) ZEMSetLUMOAdhesionActivated(1);
  }
  ~AdhesionForOneWrite() { ZEMSetLUMOAdhesionActivated(_Saved); }
  AdhesionForOneWrite(const AdhesionForOneWrite&) = delete;
  AdhesionForOneWrite& operator=(const AdhesionForOneWrite&) = delete;

 private:
  int _Saved;
};

// The scene is ended after the write, failed writes included.
HRESULT WriteLumo(ZEMRep* scene, ZEMLumoAdhesion adhesion, char*& block, unsigned int& size) {
  char* written = nullptr;
  int writtenSize = 0;
  int result = 0;
  if (adhesion == ZEMLumoAdhesion::FromSettings) {
    AdhesionForOneWrite scope;
    result = ZEMWriteLumo(scene, written, writtenSize, ZEMSettingLumoStandard, nullptr, 0);
  } else {
    result = ZEMWriteLumo(scene, written, writtenSize, ZEMSettingLumoStandard, nullptr, 0);
  }
  scene->Destroy();
  if (result != 0) return E_FAIL;
  block = written;
  size = static_cast<unsigned int>(writtenSize);
  return S_OK;
}
}  // namespace

HRESULT ZEMKovexConvertXmlToLumo(const ZEMLightXmlElementItf& xml, ZEMLightXmlElementItf* document,
                                 ZEMIKovexImportManager* entries, int schemaMajorVersion, ZEMLumoAdhesion adhesion,
                                 char*& block, unsigned int& size) {
  ZEMRep* scene = nullptr;
  HRESULT status = S_OK;
  {
    ZEMKovexXMLStreamOptions options(document, schemaMajorVersion, entries);
    status = ZEMReadXML(xml, options, scene);
  }
  if (FAILED(status)) {
    if (scene) scene->Destroy();
    return status;
  }
  if (!scene) return E_FAIL;
  return WriteLumo(scene, adhesion, block, size);
}
