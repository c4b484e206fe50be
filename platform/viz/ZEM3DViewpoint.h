// ZEM3DViewpoint: the camera of a 3D viewer; it belongs to its viewer.
#pragma once

enum ZEMProjectionType {
  ZEMParallelProjection = 0,
  ZEMPerspectiveProjection = 1,
};

class ZEM3DViewpoint {
 public:
  ZEM3DViewpoint() = default;
  ZEM3DViewpoint(const ZEM3DViewpoint&) = delete;
  ZEM3DViewpoint& operator=(const ZEM3DViewpoint&) = delete;

  void SetProjectionType(ZEMProjectionType type);
  ZEMProjectionType GetProjectionType() const { return _ProjectionType; }
  // How many times the projection type was set, so that a host sees
  // whether a setting reached the camera at all.
  int GetProjectionTypeSetCount() const { return _ProjectionTypeSetCount; }

 private:
  ZEMProjectionType _ProjectionType = ZEMPerspectiveProjection;
  int _ProjectionTypeSetCount = 0;
};
