// The export setting controller: process-wide settings of the exchange-format
// conversions that a host (or a test) can change, such as whether the Lumo
// writer merges coincident vertices (adhesion).
// GetZEMKovexSettingCtrl hands out one reference, which the caller gives back with Release.
#pragma once

#include "ZEMBaseUnknown.h"
#include "ZEMStatus.h"

class ZEMIKovexExportSettingAtt : public ZEMBaseUnknown {
 public:
  // adhesion receives non-zero when conversions to Lumo should merge
  // coincident vertices, 0 otherwise. S_OK.
  virtual HRESULT GetLumoAdhesion(int& adhesion) const = 0;
  // Non-zero asks for adhesion from the next conversion on. S_OK.
  virtual HRESULT SetLumoAdhesion(int adhesion) = 0;

 protected:
  ~ZEMIKovexExportSettingAtt() override = default;
};

// The one controller of the process (adhesion off until set), never null.
ZEMIKovexExportSettingAtt* GetZEMKovexSettingCtrl();
