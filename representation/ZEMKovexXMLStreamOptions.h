// ZEMKovexXMLStreamOptions: the stream options the parser hands ZEMReadXML
// when it converts an XML representation: texture images are found through
// an import manager bound to the converted document, and material
// applications of documents below schema 4 are decoded by the Kovex
// translators. A material stored by UnStreamMaterial carries one reference,
// owned by the caller.
#pragma once

#include "ZEMIKovexImportManager.h"
#include "ZEMLightXmlElementItf.h"
#include "ZEMVizXMLStreamOptions.h"

class ZEMKovexXMLStreamOptions : public ZEMVizXMLStreamOptions {
 public:
  // root (borrowed) is the document whose archive holds the textures;
  // entries (borrowed, null for the process-wide manager) is the manager
  // its parser reads through.
  ZEMKovexXMLStreamOptions(ZEMLightXmlElementItf* root, int schemaMajorVersion,
                           ZEMIKovexImportManager* entries = nullptr);
  ~ZEMKovexXMLStreamOptions() override;

  // No default material of its own.
  ZEMGraphicMaterial* GetDefaultMaterial() const override;
  // From schema 4 on the base class's decoding; below it every Material
  // child of a basic or texture application is translated in turn into
  // material. S_OK, or E_FAIL at a null child or for a texture application
  // that leaves no material.
  HRESULT UnStreamMaterial(const ZEMLightXmlElementItf& materialApplication, ZEMGraphicMaterial*& material) override;

  bool UsesDefaultMaterialUnstream() const { return _UseDefaultMaterialUnstream; }
  ZEMIKovexImportManager* GetLocalImportManager() const { return _LocalImportManager; }  // borrowed

 private:
  // Translates one texture Material child with the image its texture names.
  void TranslateTextureMaterial(const ZEMLightXmlElementItf& materialElement, ZEMGraphicMaterial*& material);

  ZEMIKovexImportManager* _LocalImportManager;
  bool _UseDefaultMaterialUnstream;
};
