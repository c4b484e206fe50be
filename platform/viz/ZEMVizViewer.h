// ZEMVizViewer: a 3D viewer, reduced to the settings a document may give
// it: background colour and gradient, the main viewpoint's projection and
// two light sources. It keeps what it was given so that its host can read
// it back. The viewer belongs to whoever made it; selecting it hands over
// nothing. It holds one reference on each light it was given.
#pragma once

#include "ZEM3DLightSourceRep.h"
#include "ZEM3DViewpoint.h"

class ZEMVizViewer {
 public:
  ZEMVizViewer();
  // Releases its lights; a selected viewer is deselected first.
  ~ZEMVizViewer();
  ZEMVizViewer(const ZEMVizViewer&) = delete;
  ZEMVizViewer& operator=(const ZEMVizViewer&) = delete;

  // The viewer selected in the process, or null. Borrowed.
  static ZEMVizViewer* GetSelectedViewer();
  // Selects viewer (null selects none); the host does this as the user
  // moves between viewers.
  static void SetSelectedViewer(ZEMVizViewer* viewer);

  // Components in [0, 1]; mode 1 repaints with the new colour at once.
  void SetBackgroundColor(float red, float green, float blue, int mode);
  void GetBackgroundColor(float& red, float& green, float& blue) const;
  int GetBackgroundColorMode() const { return _BackgroundMode; }
  // 1 switches the graduated background on, 0 off.
  void SetGraduatedBackground(int on);
  int GetGraduatedBackground() const { return _Graduated; }

  ZEM3DViewpoint& GetMain3DViewpoint() { return _MainViewpoint; }
  const ZEM3DViewpoint& GetMain3DViewpoint() const { return _MainViewpoint; }

  // The viewer's two lights become first and second (either may be null);
  // it takes a reference on each and gives back those of the former lights.
  void SetLightSourceReps(ZEM3DLightSourceRep* first, ZEM3DLightSourceRep* second);
  // Borrowed; null when the slot is empty.
  ZEM3DLightSourceRep* GetFirstLightSourceRep() const { return _Lights[0]; }
  ZEM3DLightSourceRep* GetSecondLightSourceRep() const { return _Lights[1]; }

  // Redraws the scene with the current settings.
  void Refresh();

  // How many times each setting was applied, so that a host tells "set to
  // the default" from "never set".
  struct CallCounts {
    int backgroundColor = 0;
    int graduatedBackground = 0;
    int lightSourceReps = 0;
    int refresh = 0;
  };
  const CallCounts& GetCallCounts() const { return _Calls; }

 private:
  float _Background[3] = {0.0f, 0.0f, 0.0f};
  int _BackgroundMode = 0;
  int _Graduated = 0;
  ZEM3DViewpoint _MainViewpoint;
  ZEM3DLightSourceRep* _Lights[2] = {nullptr, nullptr};
  CallCounts _Calls;
};
