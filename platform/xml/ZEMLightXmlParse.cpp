#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ZEMLightXmlElement.h"
#include "ZEMLightXmlElementFactory.h"
#include "ZEMXmlReferences.h"

ZEMLightXmlElementItf* ZEMLightXmlElementFactory::CreateElement() { return new ZEMLightXmlElement; }

namespace {

bool IsText(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// One text piece as the document means it: references decoded in character
// data, CDATA taken as written.
bool AppendPiece(const pugi::xml_node& piece, std::string& text) {
  if (piece.type() == pugi::node_cdata) {
    text += piece.value();
    return true;
  }
  return ZEMDecodeXmlReferences(piece.value(), ZEMXmlTextKind::CharacterData, text);
}

// Text of the element's own text and CDATA children, in order.
bool OwnText(const pugi::xml_node& node, ZEMUnicodeString& value) {
  std::string text;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    if (IsText(child) && !AppendPiece(child, text)) return false;
  value = ZEMUnicodeString(std::move(text));
  return true;
}

// An element may not carry the same attribute twice.
bool HasDuplicateNames(std::vector<std::string_view>& names) {
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

bool Fill(ZEMLightXmlElement& element, const pugi::xml_node& node) {
  element.SetTag(ZEMUnicodeString(node.name()));
  ZEMUnicodeString value;
  if (!OwnText(node, value)) return false;
  element.SetValue(std::move(value));
  std::vector<std::string_view> names;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string decoded;
    if (!ZEMDecodeXmlReferences(a.value(), ZEMXmlTextKind::AttributeValue, decoded)) return false;
    element.AddAttribute(ZEMUnicodeString(a.name()), ZEMUnicodeString(std::move(decoded)));
    names.emplace_back(a.name());
  }
  return names.size() < 2 || !HasDuplicateNames(names);
}

// Builds our tree from pugixml's, depth first with an explicit stack; null
// when a text or an attribute turns out not to be well-formed.
std::unique_ptr<ZEMLightXmlElement> Convert(const pugi::xml_node& documentElement) {
  auto root = std::make_unique<ZEMLightXmlElement>();
  std::vector<std::pair<pugi::xml_node, ZEMLightXmlElement*>> pending{{documentElement, root.get()}};
  while (!pending.empty()) {
    auto [node, element] = pending.back();
    pending.pop_back();
    if (!Fill(*element, node)) return nullptr;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
      if (child.type() == pugi::node_element)
        pending.emplace_back(child, element->AppendChild(new ZEMLightXmlElement));
  }
  return root;
}

bool IsBlankOnly(const char* text) {
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
  return true;
}

// The text is read as a fragment, so that nothing at its top level goes
// unseen: a document has exactly one element there and no text beside it.
bool IsSingleDocument(const pugi::xml_document& document, pugi::xml_node& documentElement) {
  int elements = 0;
  for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) {
      documentElement = child;
      ++elements;
    } else if (child.type() == pugi::node_cdata || (child.type() == pugi::node_pcdata && !IsBlankOnly(child.value()))) {
      return false;
    }
  }
  return elements == 1;
}

HRESULT Malformed(ZEMLightXmlError& error, std::string description) {
  error.description = std::move(description);
  return ZEM_E_XML_MALFORMED;
}

}  // namespace

HRESULT ZEMLightXmlParse(const void* data, size_t size, ZEMLightXmlElementItf*& root, ZEMLightXmlError& error) {
  root = nullptr;
  error = ZEMLightXmlError();
  if (!data && size) return E_INVALIDARG;
  pugi::xml_document document;
  // References are decoded by us, strictly: pugixml keeps unknown ones as text.
  const unsigned options = pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol |
                           pugi::parse_ws_pcdata_single | pugi::parse_fragment;
  pugi::xml_parse_result result = document.load_buffer(data ? data : "", size, options, pugi::encoding_auto);
  if (!result) {
    ZEMLightXmlPlaceError(data, size, static_cast<size_t>(result.offset), error);
    return Malformed(error, result.description());
  }
  pugi::xml_node documentElement;
  if (!IsSingleDocument(document, documentElement))
    return Malformed(error, size ? "not a single document element" : "empty (0 bytes)");
  std::unique_ptr<ZEMLightXmlElement> tree = Convert(documentElement);
  if (!tree) return Malformed(error, "bad reference, stray '<' or repeated attribute");
  root = tree.release();
  return S_OK;
}

HRESULT ZEMLightXmlParse(const void* data, size_t size, ZEMLightXmlElementItf*& root, std::string* error) {
  ZEMLightXmlError detail;
  HRESULT status = ZEMLightXmlParse(data, size, root, detail);
  if (status == ZEM_E_XML_MALFORMED && error)
    *error = detail.placed ? detail.description + " at offset " + std::to_string(detail.offset) : detail.description;
  return status;
}
