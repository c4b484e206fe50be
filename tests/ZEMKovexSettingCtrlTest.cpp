// The export setting controller and its Lumo adhesion setting.
#include <gtest/gtest.h>

#include "ZEMKovexSettingCtrl.h"

// One process-wide controller: a change made through one holder is seen through another.
TEST(ZEMKovexSettingCtrl, AdhesionSettingIsSharedAndChangeable) {
  ZEMIKovexExportSettingAtt* host = GetZEMKovexSettingCtrl();
  ZEMIKovexExportSettingAtt* reader = GetZEMKovexSettingCtrl();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host, reader);
  int saved = -1;
  ASSERT_EQ(host->GetLumoAdhesion(saved), S_OK);
  for (int wanted : {5, 0, 1}) {
    ASSERT_EQ(host->SetLumoAdhesion(wanted), S_OK);
    int adhesion = -1;
    ASSERT_EQ(reader->GetLumoAdhesion(adhesion), S_OK);
    EXPECT_EQ(adhesion, wanted != 0 ? 1 : 0) << wanted;
  }
  host->SetLumoAdhesion(saved);
  reader->Release();
  unsigned long left = host->GetReferenceCount();
  host->Release();
  // The process keeps its own reference, so the controller outlives every holder.
  EXPECT_GE(left, 2u);
  ZEMIKovexExportSettingAtt* again = GetZEMKovexSettingCtrl();
  EXPECT_EQ(again, host);
  again->Release();
}
