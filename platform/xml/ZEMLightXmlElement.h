// ZEMLightXmlElement: the element class behind ZEMLightXmlElementItf, with
// the operations that build a tree. The parent owns its children.
#pragma once

#include <utility>
#include <vector>

#include "ZEMLightXmlElementItf.h"

// A tree node holding its tag, value, attribute pairs and children in order. Positions handed out
// for walking are indices raised by one, so null can mean the end and index 0 is still a valid
// start. Copying is disabled because two elements with the same child pointers would both delete
// them; CopyFrom makes a deep copy instead.
class ZEMLightXmlElement : public ZEMLightXmlElementItf {
 public:
  ZEMLightXmlElement() = default;
  explicit ZEMLightXmlElement(ZEMUnicodeString tag) : _Tag(std::move(tag)) {}
  ~ZEMLightXmlElement() override;
  ZEMLightXmlElement(const ZEMLightXmlElement&) = delete;
  ZEMLightXmlElement& operator=(const ZEMLightXmlElement&) = delete;

  // Replaces the whole content, children included; a null source or the element itself gives -1
  // and changes nothing.
  int CopyFrom(const ZEMLightXmlElementItf* source) override;
  ZEMXmlPosition GetFirstChildPosition() const override;
  ZEMLightXmlElementItf* GetNextChild(ZEMXmlPosition& position) const override;
  const ZEMUnicodeString& GetTag() const override { return _Tag; }
  ZEMXmlPosition GetFirstAttributePosition() const override;
  const ZEMUnicodeString& GetNextAttribute(ZEMXmlPosition& position) const override;
  const ZEMUnicodeString& GetAttributeValue(const ZEMUnicodeString& name) const override;
  const ZEMUnicodeString& GetValue() const override { return _Value; }

  void SetTag(ZEMUnicodeString tag) { _Tag = std::move(tag); }
  void SetValue(ZEMUnicodeString value) { _Value = std::move(value); }
  // Duplicate names are not refused: both pairs are kept, and GetAttributeValue answers the first.
  void AddAttribute(ZEMUnicodeString name, ZEMUnicodeString value) {
    _Attributes.emplace_back(std::move(name), std::move(value));
  }
  // Takes ownership of child and answers it.
  ZEMLightXmlElement* AppendChild(ZEMLightXmlElement* child) {
    // The child must come from new and have no other parent, since the destructor deletes it.
    _Children.push_back(child);
    return child;
  }
  int GetChildCount() const { return static_cast<int>(_Children.size()); }
  void ReserveChildren(size_t count) { _Children.reserve(count); }

 private:
  static void CopyAttributes(const ZEMLightXmlElementItf& from, ZEMLightXmlElement& to);

  ZEMUnicodeString _Tag;
  ZEMUnicodeString _Value;
  std::vector<std::pair<ZEMUnicodeString, ZEMUnicodeString>> _Attributes;
  std::vector<ZEMLightXmlElement*> _Children;
};
