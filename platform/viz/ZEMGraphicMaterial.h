// ZEMGraphicMaterial: how a surface is rendered: a base colour with lighting
// coefficients, optionally a texture image and the way it is mapped.
// Reference counted: Create hands out one reference, owned by the caller;
// the material holds one reference on its texture image.
#pragma once

#include "ZEMBaseUnknown.h"
#include "ZEMUnicodeString.h"

class ZEMPixelImage;

// Values of SetMappingType.
enum ZEMMappingType {
  ZEMMappingTypeNone = -1,        // no texture mapping chosen
  ZEMMappingTypeImplicit = 0,     // texture coordinates derived from the geometry itself
  ZEMMappingTypeEnvironment = 3,  // reflection (environment) mapping
};

class ZEMGraphicMaterial : public ZEMBaseUnknown {
 public:
  static ZEMGraphicMaterial* Create();

  const ZEMMetaObject* GetMetaObject() const override;
  static const ZEMMetaObject* MetaObject();
  static const char* ClassName() { return "ZEMGraphicMaterial"; }

  void SetName(const ZEMUnicodeString& name) { _Name = name; }
  const ZEMUnicodeString& GetName() const { return _Name; }

  // Base colour, components 0 to 1 (clamped).
  void SetColor(double red, double green, double blue, double alpha);
  void GetColor(double& red, double& green, double& blue, double& alpha) const;

  // Lighting coefficients, 0 to 1 (clamped): how much of the base colour
  // is reflected as ambient, diffuse and specular light; shininess of the
  // highlight; transparency (0 opaque).
  void SetAmbient(double value) { _Ambient = Clamp(value); }
  void SetDiffuse(double value) { _Diffuse = Clamp(value); }
  void SetSpecular(double value) { _Specular = Clamp(value); }
  void SetShininess(double value) { _Shininess = Clamp(value); }
  void SetTransparency(double value) { _Transparency = Clamp(value); }
  double GetAmbient() const { return _Ambient; }
  double GetDiffuse() const { return _Diffuse; }
  double GetSpecular() const { return _Specular; }
  double GetShininess() const { return _Shininess; }
  double GetTransparency() const { return _Transparency; }

  // The texture: the name the document gives it and, when it was found,
  // its image (the material takes a reference; null drops the former one).
  void SetTextureName(const ZEMUnicodeString& name) { _TextureName = name; }
  const ZEMUnicodeString& GetTextureName() const { return _TextureName; }
  void SetTextureImage(ZEMPixelImage* image);
  ZEMPixelImage* GetTextureImage() const { return _TextureImage; }  // borrowed

  // A ZEMMappingType value; other values are kept as given.
  void SetMappingType(int mappingType) { _MappingType = mappingType; }
  int GetMappingType() const { return _MappingType; }

 protected:
  ZEMGraphicMaterial() = default;
  ~ZEMGraphicMaterial() override;

 private:
  static double Clamp(double value);

  ZEMUnicodeString _Name;
  double _Color[4] = {1.0, 1.0, 1.0, 1.0};
  double _Ambient = 0.2;
  double _Diffuse = 1.0;
  double _Specular = 0.0;
  double _Shininess = 0.0;
  double _Transparency = 0.0;
  ZEMUnicodeString _TextureName;
  ZEMPixelImage* _TextureImage = nullptr;
  int _MappingType = ZEMMappingTypeNone;
};
