// A tree whose enumeration yields null children where the XML text has an
// element tagged "NullChild": the broken element trees that a foreign XML
// layer may hand the parser, which our own layer never produces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZEMLightXmlElementItf.h"
#include "ZEMTestXml.h"

class ZEMNullChildElement : public ZEMLightXmlElementItf {
 public:
  ~ZEMNullChildElement() override {
    for (ZEMNullChildElement* child : _Children) delete child;
  }
  int CopyFrom(const ZEMLightXmlElementItf*) override { return -1; }
  ZEMXmlPosition GetFirstChildPosition() const override { return _Children.empty() ? nullptr : Encode(0); }
  ZEMLightXmlElementItf* GetNextChild(ZEMXmlPosition& position) const override {
    size_t index = Decode(position);
    if (!position || index >= _Children.size()) {
      position = nullptr;
      return nullptr;
    }
    position = index + 1 < _Children.size() ? Encode(index + 1) : nullptr;
    return _Children[index];
  }
  const ZEMUnicodeString& GetTag() const override { return _Tag; }
  ZEMXmlPosition GetFirstAttributePosition() const override { return _Names.empty() ? nullptr : Encode(0); }
  const ZEMUnicodeString& GetNextAttribute(ZEMXmlPosition& position) const override {
    size_t index = Decode(position);
    if (!position || index >= _Names.size()) {
      position = nullptr;
      return ZEMUnicodeString::Empty();
    }
    position = index + 1 < _Names.size() ? Encode(index + 1) : nullptr;
    return _Names[index];
  }
  const ZEMUnicodeString& GetAttributeValue(const ZEMUnicodeString& name) const override {
    for (size_t i = 0; i < _Names.size(); ++i)
      if (_Names[i] == name) return _Values[i];
    return ZEMUnicodeString::Empty();
  }
  const ZEMUnicodeString& GetValue() const override { return _Value; }

  // A copy of source in which every element tagged "NullChild" is a null child.
  static ZEMNullChildElement* CopyOf(const ZEMLightXmlElementItf& source) {
    ZEMNullChildElement* copy = new ZEMNullChildElement;
    copy->_Tag = source.GetTag();
    copy->_Value = source.GetValue();
    for (ZEMXmlPosition at = source.GetFirstAttributePosition(); at;) {
      const ZEMUnicodeString& name = source.GetNextAttribute(at);
      copy->_Names.push_back(name);
      copy->_Values.push_back(source.GetAttributeValue(name));
    }
    for (ZEMXmlPosition at = source.GetFirstChildPosition(); at;) {
      const ZEMLightXmlElementItf* child = source.GetNextChild(at);
      copy->_Children.push_back(child->GetTag() == "NullChild" ? nullptr : CopyOf(*child));
    }
    return copy;
  }

 private:
  static ZEMXmlPosition Encode(size_t index) { return reinterpret_cast<ZEMXmlPosition>(index + 1); }
  static size_t Decode(ZEMXmlPosition position) { return reinterpret_cast<uintptr_t>(position) - 1; }

  ZEMUnicodeString _Tag;
  ZEMUnicodeString _Value;
  std::vector<ZEMUnicodeString> _Names;
  std::vector<ZEMUnicodeString> _Values;
  std::vector<ZEMNullChildElement*> _Children;
};

// The XML text parsed by our layer, then copied with its null children; owned by the caller.
inline ZEMLightXmlElementItf* ZEMParseNullChildXml(const std::string& text) {
  std::unique_ptr<ZEMLightXmlElementItf> parsed = ZEMParseTestXml(text);
  return parsed ? ZEMNullChildElement::CopyOf(*parsed) : nullptr;
}
