#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

#include "ZEMLightXmlElement.h"
#include "ZEMLightXmlElementFactory.h"

ZEMLightXmlElementItf* ZEMLightXmlElementFactory::CreateElement() { return new ZEMLightXmlElement; }

namespace {

// Text of the element's own text and CDATA children, in order.
ZEMUnicodeString OwnText(const pugi::xml_node& node) {
  pugi::xml_node first;
  int pieces = 0;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) continue;
    if (pieces++ == 0) first = child;
  }
  if (pieces == 0) return ZEMUnicodeString();
  if (pieces == 1) return ZEMUnicodeString(first.value());
  std::string text;
  for (pugi::xml_node child = first; child; child = child.next_sibling())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  return ZEMUnicodeString(std::move(text));
}

void Fill(ZEMLightXmlElement& element, const pugi::xml_node& node) {
  element.SetTag(ZEMUnicodeString(node.name()));
  element.SetValue(OwnText(node));
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    element.AddAttribute(ZEMUnicodeString(a.name()), ZEMUnicodeString(a.value()));
}

// Builds our tree from pugixml's, depth first with an explicit stack.
std::unique_ptr<ZEMLightXmlElement> Convert(const pugi::xml_node& documentElement) {
  auto root = std::make_unique<ZEMLightXmlElement>();
  std::vector<std::pair<pugi::xml_node, ZEMLightXmlElement*>> pending{{documentElement, root.get()}};
  while (!pending.empty()) {
    auto [node, element] = pending.back();
    pending.pop_back();
    Fill(*element, node);
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
      if (child.type() == pugi::node_element)
        pending.emplace_back(child, element->AppendChild(new ZEMLightXmlElement));
  }
  return root;
}

// pugixml accepts fragments; a document has exactly one element at its top
// level and no text beside it.
bool IsSingleDocument(const pugi::xml_document& document, pugi::xml_node& documentElement) {
  int elements = 0;
  for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) {
      documentElement = child;
      ++elements;
    } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      return false;
    }
  }
  return elements == 1;
}

}  // namespace

HRESULT ZEMLightXmlParse(const void* data, size_t size, ZEMLightXmlElementItf*& root, std::string* error) {
  root = nullptr;
  if (!data && size) return E_INVALIDARG;
  pugi::xml_document document;
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
  pugi::xml_parse_result result = document.load_buffer(data ? data : "", size, options, pugi::encoding_auto);
  pugi::xml_node documentElement;
  if (!result || !IsSingleDocument(document, documentElement)) {
    if (error) {
      *error = result ? std::string("not a single document element")
                      : std::string(result.description()) + " at offset " + std::to_string(result.offset);
    }
    return ZEM_E_XML_MALFORMED;
  }
  root = Convert(documentElement).release();
  return S_OK;
}
