#include "ZEMLightXmlElement.h"

#include <cstdint>

ZEMLightXmlElement::~ZEMLightXmlElement() {
  // Children are taken over before they are deleted, so no destructor
  // recurses: a tree of any depth goes with a flat loop.
  std::vector<ZEMLightXmlElement*> pending(std::move(_Children));
  while (!pending.empty()) {
    ZEMLightXmlElement* element = pending.back();
    pending.pop_back();
    pending.insert(pending.end(), element->_Children.begin(), element->_Children.end());
    element->_Children.clear();
    delete element;
  }
}

namespace {
ZEMXmlPosition ToPosition(size_t index) { return reinterpret_cast<ZEMXmlPosition>(static_cast<uintptr_t>(index + 1)); }
size_t FromPosition(ZEMXmlPosition position) { return static_cast<size_t>(reinterpret_cast<uintptr_t>(position)) - 1; }
}  // namespace

ZEMXmlPosition ZEMLightXmlElement::GetFirstChildPosition() const {
  return _Children.empty() ? nullptr : ToPosition(0);
}

ZEMLightXmlElementItf* ZEMLightXmlElement::GetNextChild(ZEMXmlPosition& position) const {
  if (!position) return nullptr;
  size_t index = FromPosition(position);
  if (index >= _Children.size()) {
    position = nullptr;
    return nullptr;
  }
  position = index + 1 < _Children.size() ? ToPosition(index + 1) : nullptr;
  return _Children[index];
}

ZEMXmlPosition ZEMLightXmlElement::GetFirstAttributePosition() const {
  return _Attributes.empty() ? nullptr : ToPosition(0);
}

const ZEMUnicodeString& ZEMLightXmlElement::GetNextAttribute(ZEMXmlPosition& position) const {
  if (!position) return ZEMUnicodeString::Empty();
  size_t index = FromPosition(position);
  if (index >= _Attributes.size()) {
    position = nullptr;
    return ZEMUnicodeString::Empty();
  }
  position = index + 1 < _Attributes.size() ? ToPosition(index + 1) : nullptr;
  return _Attributes[index].first;
}

const ZEMUnicodeString& ZEMLightXmlElement::GetAttributeValue(const ZEMUnicodeString& name) const {
  for (const auto& attribute : _Attributes)
    if (attribute.first == name) return attribute.second;
  return ZEMUnicodeString::Empty();
}

// Our own elements hand over their attribute pairs at once; others are asked
// name by name.
void ZEMLightXmlElement::CopyAttributes(const ZEMLightXmlElementItf& from, ZEMLightXmlElement& to) {
  if (const auto* own = dynamic_cast<const ZEMLightXmlElement*>(&from)) {
    to._Attributes = own->_Attributes;
    return;
  }
  for (ZEMXmlPosition a = from.GetFirstAttributePosition(); a;) {
    const ZEMUnicodeString& name = from.GetNextAttribute(a);
    to._Attributes.emplace_back(name, from.GetAttributeValue(name));
  }
}

int ZEMLightXmlElement::CopyFrom(const ZEMLightXmlElementItf* source) {
  if (!source || source == this) return -1;
  // The copy is built aside and then swapped in, so that a source lying
  // inside this element's own subtree is read whole before that subtree goes.
  ZEMLightXmlElement copy;
  // Depth-first copy with an explicit stack of (source, copy) pairs.
  std::vector<std::pair<const ZEMLightXmlElementItf*, ZEMLightXmlElement*>> pending{{source, &copy}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    to->_Tag = from->GetTag();
    to->_Value = from->GetValue();
    CopyAttributes(*from, *to);
    for (ZEMXmlPosition c = from->GetFirstChildPosition(); c;) {
      const ZEMLightXmlElementItf* child = from->GetNextChild(c);
      if (!child) continue;
      auto* childCopy = to->AppendChild(new ZEMLightXmlElement);
      pending.emplace_back(child, childCopy);
    }
  }
  std::swap(_Tag, copy._Tag);
  std::swap(_Value, copy._Value);
  std::swap(_Attributes, copy._Attributes);
  std::swap(_Children, copy._Children);
  return 0;
}
