// The viewer: selection, and the references it holds on its lights.
#include <gtest/gtest.h>

#include "ZEMVizViewer.h"

namespace {

// A destroyed viewer is no longer the selected one.
TEST(VizViewer, DeselectsItselfWhenDestroyed) {
  ZEMVizViewer* other = new ZEMVizViewer;
  {
    ZEMVizViewer viewer;
    ZEMVizViewer::SetSelectedViewer(&viewer);
    EXPECT_EQ(ZEMVizViewer::GetSelectedViewer(), &viewer);
  }
  EXPECT_EQ(ZEMVizViewer::GetSelectedViewer(), nullptr);
  ZEMVizViewer::SetSelectedViewer(other);
  { ZEMVizViewer unselected; }
  EXPECT_EQ(ZEMVizViewer::GetSelectedViewer(), other);
  delete other;
  EXPECT_EQ(ZEMVizViewer::GetSelectedViewer(), nullptr);
}

// The viewer takes a reference on each light and gives back those it replaces, even when given them again.
TEST(VizViewer, HoldsOneReferenceOnEachLight) {
  long live = ZEMBaseUnknown::GetLiveObjectCount();
  ZEM3DLightSourceRep* first = new ZEM3DLightSourceRep;
  ZEM3DLightSourceRep* second = new ZEM3DLightSourceRep;
  {
    ZEMVizViewer viewer;
    viewer.SetLightSourceReps(first, second);
    EXPECT_EQ(first->GetReferenceCount(), 2u);
    viewer.SetLightSourceReps(first, nullptr);
    EXPECT_EQ(first->GetReferenceCount(), 2u);
    EXPECT_EQ(second->GetReferenceCount(), 1u);
    EXPECT_EQ(viewer.GetSecondLightSourceRep(), nullptr);
    EXPECT_EQ(viewer.GetCallCounts().lightSourceReps, 2);
  }
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);
}

}  // namespace
