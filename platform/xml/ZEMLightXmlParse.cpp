#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ZEMLightXmlElement.h"
#include "ZEMLightXmlElementFactory.h"
#include "ZEMLightXmlTree.h"
#include "ZEMXmlReferences.h"

ZEMLightXmlElementItf* ZEMLightXmlElementFactory::CreateElement() { return new ZEMLightXmlElement; }

// Builds our tree from pugixml's, which was read in place: texts that need
// no decoding are pointed to where they lie, each element's children are
// one block, and the whole goes in one store.
class ZEMLightXmlTreeBuilder {
 public:
  ZEMLightXmlTreeBuilder(ZEMLightXmlTreeStore& store, size_t depthLimit) : _Store(store), _DepthLimit(depthLimit) {}

  enum class Outcome { Built, Malformed, TooDeep };

  Outcome Build(const pugi::xml_node& documentElement, ZEMLightXmlTreeElement& root) {
    root._Tag = _Store.Name(documentElement.name());
    struct Pending {
      pugi::xml_node node;
      ZEMLightXmlTreeElement* element;
      size_t depth;
    };
    std::vector<Pending> pending{{documentElement, &root, 1}};
    std::vector<pugi::xml_node> children;
    while (!pending.empty()) {
      Pending current = pending.back();
      pending.pop_back();
      _FailedAt = current.node;
      if (!FillAttributes(*current.element, current.node)) return Outcome::Malformed;
      // One pass over the children finds both the elements and the text.
      children.clear();
      _Pieces.clear();
      // A text that comes first is the element's value in pugixml's tree.
      if (const char* first = current.node.value(); *first) _Pieces.push_back({first, false});
      for (pugi::xml_node child = current.node.first_child(); child; child = child.next_sibling()) {
        pugi::xml_node_type type = child.type();
        if (type == pugi::node_element) {
          children.push_back(child);
        } else if (type == pugi::node_pcdata || type == pugi::node_cdata) {
          const char* value = child.value();
          if (*value) _Pieces.push_back({value, type == pugi::node_cdata});
        }
      }
      if (!_Pieces.empty() && !FillText(*current.element)) return Outcome::Malformed;
      if (children.empty()) continue;
      if (_DepthLimit && current.depth >= _DepthLimit) return Outcome::TooDeep;
      ZEMLightXmlTreeElement* block = _Store.ElementBlock(children.size());
      for (size_t i = 0; i < children.size(); ++i) new (block + i) ZEMLightXmlTreeElement(NameAt(_TagCache, i, children[i].name()));
      current.element->_Children = block;
      current.element->_ChildCount = static_cast<uint32_t>(children.size());
      // Pushed last first, so that blocks are made in document order.
      for (size_t i = children.size(); i-- > 0;) pending.push_back({children[i], block + i, current.depth + 1});
    }
    _FailedAt = pugi::xml_node();
    return Outcome::Built;
  }

  // The element whose attributes or text were refused, after Malformed.
  const pugi::xml_node& FailedAt() const { return _FailedAt; }

 private:
  // Documents repeat their shapes: the n-th child (or attribute) mostly has
  // the name the n-th had last time, which is checked before the name table.
  static constexpr size_t kCachedPlaces = 8;
  using NameCache = const ZEMLightXmlName* [kCachedPlaces];
  const ZEMLightXmlName* NameAt(NameCache& cache, size_t place, const char* name) {
    const ZEMLightXmlName*& cached = cache[place < kCachedPlaces ? place : kCachedPlaces - 1];
    if (cached) {
      const std::string& text = cached->text.Utf8();
      if (std::strncmp(text.data(), name, text.size()) == 0 && name[text.size()] == '\0') return cached;
    }
    return cached = _Store.Name(name);
  }

  struct Piece {
    const char* text;
    bool cdata;
  };

  // A text kept where it lies when it is part of the document's bytes and
  // needs no decoding, else copied into the store.
  std::string_view Keep(const char* text, size_t length) {
    if (_Store.HoldsText(text)) return {text, length};
    return {_Store.KeepText({text, length}), length};
  }

  // The element's own text and CDATA pieces: one piece without references
  // is used where it lies, anything else is decoded into the store.
  bool FillText(ZEMLightXmlTreeElement& element) {
    if (_Pieces.size() == 1) {
      const Piece& piece = _Pieces.front();
      size_t length = piece.cdata ? std::strlen(piece.text) : std::strcspn(piece.text, "&");
      if (piece.text[length] == '\0') {
        std::string_view kept = Keep(piece.text, length);
        element._Text = kept.data();
        element._TextLength = static_cast<uint32_t>(kept.size());
        return true;
      }
    }
    std::string text;
    for (const Piece& piece : _Pieces) {
      if (piece.cdata)
        text += piece.text;
      else if (!ZEMDecodeXmlReferences(piece.text, ZEMXmlTextKind::CharacterData, text))
        return false;
    }
    if (!text.empty()) {
      element._Text = _Store.KeepText(text);
      element._TextLength = static_cast<uint32_t>(text.size());
    }
    return true;
  }

  bool FillAttributes(ZEMLightXmlTreeElement& element, const pugi::xml_node& node) {
    uint32_t count = 0;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) ++count;
    if (!count) return true;
    ZEMLightXmlAttributeRecord* records = _Store.AttributeBlock(count);
    uint32_t i = 0;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++i) {
      const ZEMLightXmlName* name = NameAt(_AttributeNameCache, i, a.name());
      // Names are one object each, so a repeated attribute is a repeated
      // pointer: compared pairwise among a few, sorted among many.
      if (count <= kFewAttributes)
        for (uint32_t j = 0; j < i; ++j)
          if (records[j].name == name) return false;
      const char* value = a.value();
      size_t plainLength = std::strcspn(value, "&<");
      std::string_view kept;
      if (value[plainLength] == '\0') {
        kept = Keep(value, plainLength);
      } else {
        std::string decoded;
        if (!ZEMDecodeXmlReferences(value, ZEMXmlTextKind::AttributeValue, decoded)) return false;
        kept = {_Store.KeepText(decoded), decoded.size()};
      }
      new (records + i) ZEMLightXmlAttributeRecord{name, kept.data(), static_cast<uint32_t>(kept.size()), nullptr};
    }
    if (count > kFewAttributes) {
      _Names.clear();
      for (uint32_t j = 0; j < count; ++j) _Names.push_back(records[j].name);
      std::sort(_Names.begin(), _Names.end());
      if (std::adjacent_find(_Names.begin(), _Names.end()) != _Names.end()) return false;
    }
    element._Attributes = records;
    element._AttributeCount = count;
    return true;
  }

  ZEMLightXmlTreeStore& _Store;
  size_t _DepthLimit;
  static constexpr uint32_t kFewAttributes = 16;
  std::vector<Piece> _Pieces;
  std::vector<const ZEMLightXmlName*> _Names;
  NameCache _TagCache = {};
  NameCache _AttributeNameCache = {};
  pugi::xml_node _FailedAt;
};

namespace {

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

HRESULT Failed(HRESULT status, ZEMLightXmlError& error, std::string description) {
  error.description = std::move(description);
  return status;
}

}  // namespace

HRESULT ZEMLightXmlParseOwned(unsigned char* bytes, size_t size, ZEMLightXmlElementItf*& root,
                              const ZEMLightXmlParseOptions& options, ZEMLightXmlError& error) {
  root = nullptr;
  error = ZEMLightXmlError();
  // The store owns the bytes from here on, whatever happens.
  auto store = std::make_unique<ZEMLightXmlTreeStore>();
  store->AdoptBytes(bytes, bytes ? size + 1 : 0);
  if (!bytes) return Failed(ZEM_E_XML_MALFORMED, error, "no text");
  if (size >= 0xFFFFFFFFull) return Failed(ZEM_E_XML_MALFORMED, error, "text of 4 GiB or more");
  bytes[size] = 0;
  try {
    std::unique_ptr<ZEMLightXmlTreeRoot> tree;
    {
      pugi::xml_document document;
      // References are decoded by us, strictly: pugixml keeps unknown ones as
      // text. The terminating zero is part of what pugixml reads, as when it
      // copies a text itself. A text that is an element's first content is
      // kept as the element's value rather than as a node of its own.
      const unsigned parseOptions = pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol |
                                    pugi::parse_ws_pcdata_single | pugi::parse_fragment | pugi::parse_embed_pcdata;
      pugi::xml_parse_result result = document.load_buffer_inplace(bytes, size + 1, parseOptions, pugi::encoding_auto);
      if (!result) {
        error.offsetKnown = true;
        error.offset = static_cast<size_t>(result.offset);
        return Failed(ZEM_E_XML_MALFORMED, error, result.description());
      }
      pugi::xml_node documentElement;
      if (!IsSingleDocument(document, documentElement))
        return Failed(ZEM_E_XML_MALFORMED, error, size ? "not a single document element" : "empty (0 bytes)");
      ZEMLightXmlTreeStore& kept = *store;
      tree = std::make_unique<ZEMLightXmlTreeRoot>(std::move(store), nullptr);
      ZEMLightXmlTreeBuilder builder(kept, options.depthLimit);
      switch (builder.Build(documentElement, *tree)) {
        case ZEMLightXmlTreeBuilder::Outcome::Built:
          break;
        case ZEMLightXmlTreeBuilder::Outcome::Malformed: {
          // Placed at the element's name; a converted text has other offsets.
          ptrdiff_t at = builder.FailedAt().offset_debug();
          if (at >= 0 && result.encoding == pugi::encoding_utf8) {
            error.offsetKnown = true;
            error.offset = static_cast<size_t>(at);
          }
          return Failed(ZEM_E_XML_MALFORMED, error, "bad reference, stray '<' or repeated attribute");
        }
        case ZEMLightXmlTreeBuilder::Outcome::TooDeep:
          return Failed(ZEM_E_XML_TOO_DEEP, error,
                        "elements nested deeper than the depth limit of " + std::to_string(options.depthLimit));
      }
      // pugixml's tree goes here; ours points into the bytes, which stay,
      // unless the text was converted and every string copied.
      if (result.encoding != pugi::encoding_utf8) kept.DropBytes();
    }
    root = tree.release();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return Failed(E_OUTOFMEMORY, error, "out of memory");
  }
}

HRESULT ZEMLightXmlParse(const void* data, size_t size, ZEMLightXmlElementItf*& root,
                         const ZEMLightXmlParseOptions& options, ZEMLightXmlError& error) {
  root = nullptr;
  error = ZEMLightXmlError();
  if (!data && size) return E_INVALIDARG;
  auto* bytes = static_cast<unsigned char*>(std::malloc(size + 1));
  if (!bytes) return Failed(E_OUTOFMEMORY, error, "out of memory");
  if (size) std::memcpy(bytes, data, size);
  HRESULT status = ZEMLightXmlParseOwned(bytes, size, root, options, error);
  // The copy was changed as it was read; the caller's text places the error.
  if (error.offsetKnown) ZEMLightXmlPlaceError(data, size, error.offset, error);
  return status;
}

HRESULT ZEMLightXmlParse(const void* data, size_t size, ZEMLightXmlElementItf*& root, ZEMLightXmlError& error) {
  return ZEMLightXmlParse(data, size, root, ZEMLightXmlParseOptions{}, error);
}

HRESULT ZEMLightXmlParse(const void* data, size_t size, ZEMLightXmlElementItf*& root, std::string* error) {
  ZEMLightXmlError detail;
  HRESULT status = ZEMLightXmlParse(data, size, root, detail);
  if (FAILED(status) && error)
    *error = detail.placed ? detail.description + " at offset " + std::to_string(detail.offset) : detail.description;
  return status;
}
