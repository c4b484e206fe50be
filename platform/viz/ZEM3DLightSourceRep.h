// ZEM3DLightSourceRep: one light of a 3D scene: its kind, colour, direction
// or position, and intensity. Reference counted: it starts with one
// reference, owned by its creator.
#pragma once

#include "ZEMBaseUnknown.h"

enum ZEMLightSourceKind {
  ZEMDirectionalLight = 0,  // parallel rays along a direction, as from a far sun
  ZEMPointLight = 1,        // rays from a position, in every direction
  ZEMAmbientLight = 2,      // light from nowhere in particular
};

class ZEM3DLightSourceRep : public ZEMBaseUnknown {
 public:
  // A white directional light of intensity 1 pointing down -Z.
  ZEM3DLightSourceRep();

  void SetKind(ZEMLightSourceKind kind) { _Kind = kind; }
  ZEMLightSourceKind GetKind() const { return _Kind; }
  void SetColor(float red, float green, float blue);
  void GetColor(float& red, float& green, float& blue) const;
  void SetDirection(float x, float y, float z);
  void GetDirection(float& x, float& y, float& z) const;
  void SetPosition(float x, float y, float z);
  void GetPosition(float& x, float& y, float& z) const;
  void SetIntensity(float intensity) { _Intensity = intensity; }
  float GetIntensity() const { return _Intensity; }

  const ZEMMetaObject* GetMetaObject() const override;
  static const ZEMMetaObject* MetaObject();

  ZEM3DLightSourceRep(const ZEM3DLightSourceRep&) = delete;
  ZEM3DLightSourceRep& operator=(const ZEM3DLightSourceRep&) = delete;

 protected:
  ~ZEM3DLightSourceRep() override = default;

 private:
  ZEMLightSourceKind _Kind = ZEMDirectionalLight;
  float _Color[3] = {1.0f, 1.0f, 1.0f};
  float _Direction[3] = {0.0f, 0.0f, -1.0f};
  float _Position[3] = {0.0f, 0.0f, 0.0f};
  float _Intensity = 1.0f;
};
