// ZEMVizXMLStreamOptions: what ZEMReadXML asks its caller while it reads an
// XML representation: default attributes and the decoding of material
// applications. Subclasses override what they decide themselves.
// A material stored by UnStreamMaterial carries one reference, owned by the caller.
#pragma once

#include "ZEMGraphicAttribute.h"
#include "ZEMStatus.h"

class ZEMLightXmlElementItf;
class ZEMGraphicMaterial;

// The XML dialect the options are meant for; 0 is the Kovex representation
// vocabulary of docs/xml-representation.md, the only one there is.
enum _ZEMVizXMLFormat { ZEMVizXMLFormatKovex = 0 };

class ZEMVizXMLStreamOptions {
 public:
  explicit ZEMVizXMLStreamOptions(_ZEMVizXMLFormat format);
  virtual ~ZEMVizXMLStreamOptions();

  // Attributes of faces, lines, edges and points that name none of their own.
  virtual ZEMGraphicAttribute GetDefaultFaceAttribute() const;
  virtual ZEMGraphicAttribute GetDefaultLineAttribute() const;
  virtual ZEMGraphicAttribute GetDefaultEdgeAttribute() const;
  virtual ZEMGraphicAttribute GetDefaultPointAttribute() const;
  // A ZEMPointSymbol value.
  virtual int GetDefaultPointSymbol() const;
  // The material of faces without a material application; borrowed, null
  // for none (the base class answers null).
  virtual ZEMGraphicMaterial* GetDefaultMaterial() const;
  // Decodes a material application element into material. On success the
  // material stored there (a former one is released) has one reference,
  // owned by the caller. Negative status: the application is refused.
  virtual HRESULT UnStreamMaterial(const ZEMLightXmlElementItf& materialApplication, ZEMGraphicMaterial*& material);

  _ZEMVizXMLFormat GetFormat() const { return _Format; }

  ZEMVizXMLStreamOptions(const ZEMVizXMLStreamOptions&) = delete;
  ZEMVizXMLStreamOptions& operator=(const ZEMVizXMLStreamOptions&) = delete;

 private:
  _ZEMVizXMLFormat _Format;
};
