// A deep copy of an element, owned by the caller, who deletes it; null
// when the copy could not be made.
#pragma once

#include "ZEMLightXmlElementFactory.h"

inline ZEMLightXmlElementItf* ZEMKovexCopyElement(const ZEMLightXmlElementItf& source) {
  ZEMLightXmlElementFactory factory;
  ZEMLightXmlElementItf* copy = factory.CreateElement();
  if (copy && copy->CopyFrom(&source) != 0) {
    delete copy;
    copy = nullptr;
  }
  return copy;
}
