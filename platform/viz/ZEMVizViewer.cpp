/*
 * Keeps a viewer's settings as plain values for its host to read back and counts the background,
 * light and refresh calls in _Calls; nothing is drawn here, even by Refresh. The selected viewer
 * is a process-wide atomic pointer that owns nothing, while each filled light slot owns one
 * reference.
 */
#include "ZEMVizViewer.h"

#include <atomic>

namespace {
std::atomic<ZEMVizViewer*> selectedViewer{nullptr};
}

ZEMVizViewer::ZEMVizViewer() = default;

ZEMVizViewer::~ZEMVizViewer() {
  ZEMVizViewer* self = this;
  // The exchange clears the selection only if it still points to this viewer, so destroying one
  // viewer leaves another selected one in place.
  selectedViewer.compare_exchange_strong(self, nullptr);
  for (ZEM3DLightSourceRep* light : _Lights)
    if (light) light->Release();
}

ZEMVizViewer* ZEMVizViewer::GetSelectedViewer() { return selectedViewer.load(); }
void ZEMVizViewer::SetSelectedViewer(ZEMVizViewer* viewer) { selectedViewer = viewer; }

void ZEMVizViewer::SetBackgroundColor(float red, float green, float blue, int mode) {
  _Background[0] = red;
  _Background[1] = green;
  _Background[2] = blue;
  _BackgroundMode = mode;
  ++_Calls.backgroundColor;
}

void ZEMVizViewer::GetBackgroundColor(float& red, float& green, float& blue) const {
  red = _Background[0];
  green = _Background[1];
  blue = _Background[2];
}

void ZEMVizViewer::SetGraduatedBackground(int on) {
  _Graduated = on ? 1 : 0;
  ++_Calls.graduatedBackground;
}

void ZEMVizViewer::SetLightSourceReps(ZEM3DLightSourceRep* first, ZEM3DLightSourceRep* second) {
  // References are taken before the former ones go, so that passing the
  // lights the viewer already has keeps them alive.
  if (first) first->AddRef();
  if (second) second->AddRef();
  for (ZEM3DLightSourceRep*& light : _Lights)
    if (light) light->Release();
  _Lights[0] = first;
  _Lights[1] = second;
  ++_Calls.lightSourceReps;
}

void ZEMVizViewer::Refresh() { ++_Calls.refresh; }
