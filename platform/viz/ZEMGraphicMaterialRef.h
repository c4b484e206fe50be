// ZEMGraphicMaterialRef: one reference on a graphic material, given back
// when the holder goes (copying takes another reference).
#pragma once

#include "ZEMGraphicMaterial.h"

class ZEMGraphicMaterialRef {
 public:
  ZEMGraphicMaterialRef() = default;
  // Takes a new reference on material (null allowed).
  explicit ZEMGraphicMaterialRef(ZEMGraphicMaterial* material) : _Material(material) {
    if (_Material) _Material->AddRef();
  }
  ZEMGraphicMaterialRef(const ZEMGraphicMaterialRef& other) : ZEMGraphicMaterialRef(other._Material) {}
  ZEMGraphicMaterialRef(ZEMGraphicMaterialRef&& other) noexcept : _Material(other._Material) {
    other._Material = nullptr;
  }
  ZEMGraphicMaterialRef& operator=(ZEMGraphicMaterialRef other) noexcept {
    ZEMGraphicMaterial* held = _Material;
    _Material = other._Material;
    other._Material = held;
    return *this;
  }
  ~ZEMGraphicMaterialRef() {
    if (_Material) _Material->Release();
  }

  ZEMGraphicMaterial* Get() const { return _Material; }  // borrowed

 private:
  ZEMGraphicMaterial* _Material = nullptr;
};
