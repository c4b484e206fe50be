// Test helper for the session-properties component: the extensions its
// creators keep live as long as the library, so suites that count live
// objects make them first.
#pragma once

#include <gtest/gtest.h>

#include "ZEMKovexDefaultSessionProperties.h"

inline void ZEMMakeKeptExtensions() {
  ZEMBaseUnknown* object = nullptr;
  ASSERT_EQ(ZEMCreateLateTypeInstance(ZEM_KOVEX_DEFAULT_SESSION_PROPERTIES_LATE_TYPE, &object), S_OK);
  void* unstream = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_ZEMIKovexUnstream, &unstream), S_OK);
  static_cast<ZEMBaseUnknown*>(unstream)->Release();
  object->Release();
}
