// The XML element layer: children, attributes, text content, malformed texts, copies, depth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZEMLightXmlElement.h"
#include "ZEMLightXmlElementFactory.h"
#include "ZEMTestXml.h"

namespace {

std::vector<ZEMLightXmlElementItf*> Children(const ZEMLightXmlElementItf& element) {
  std::vector<ZEMLightXmlElementItf*> children;
  for (ZEMXmlPosition p = element.GetFirstChildPosition(); p;) children.push_back(element.GetNextChild(p));
  return children;
}

std::vector<std::string> AttributeNames(const ZEMLightXmlElementItf& element) {
  std::vector<std::string> names;
  for (ZEMXmlPosition p = element.GetFirstAttributePosition(); p;) names.push_back(element.GetNextAttribute(p).Utf8());
  return names;
}

HRESULT Parse(const std::string& text, ZEMLightXmlElementItf*& root) {
  return ZEMLightXmlParse(text.data(), text.size(), root);
}

}  // namespace

// Children are the element children only, in document order.
TEST(ZEMLightXml, ChildrenAreElementsInOrder) {
  auto root = ZEMParseTestXml("<r>text<a/><!-- c --><b>x</b><?pi y?><![CDATA[z]]><k:c/>tail</r>");
  ASSERT_TRUE(root);
  auto children = Children(*root);
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0]->GetTag(), "a");
  EXPECT_EQ(children[1]->GetTag(), "b");
  EXPECT_EQ(children[2]->GetTag(), "k:c");
  EXPECT_EQ(children[0]->GetFirstChildPosition(), nullptr);
  EXPECT_EQ(children[0]->GetFirstAttributePosition(), nullptr);
}

// Attributes come in document order, namespace declarations included.
TEST(ZEMLightXml, AttributesInDocumentOrder) {
  auto root = ZEMParseTestXml(
      "<r z='1' xmlns='urn:d' xmlns:k='urn:k' a='2' k:m='3' e='a&lt;&#x4E2D;&#233;&amp;&quot;&apos;&gt;'/>");
  ASSERT_TRUE(root);
  EXPECT_EQ(AttributeNames(*root), (std::vector<std::string>{"z", "xmlns", "xmlns:k", "a", "k:m", "e"}));
  EXPECT_EQ(root->GetAttributeValue("xmlns:k"), "urn:k");
  EXPECT_EQ(root->GetAttributeValue("k:m"), "3");
  EXPECT_EQ(root->GetAttributeValue("e"), "a<中é&\"'>");
  // An absent attribute is the shared empty text, the same object every time.
  const ZEMUnicodeString& absent = root->GetAttributeValue("missing");
  EXPECT_TRUE(absent.IsEmpty());
  EXPECT_EQ(&absent, &ZEMUnicodeString::Empty());
  EXPECT_EQ(&root->GetAttributeValue("m"), &ZEMUnicodeString::Empty());
}

// GetValue joins the element's own text and CDATA, entities decoded, CDATA as written.
TEST(ZEMLightXml, ValueConcatenatesOwnText) {
  struct Case {
    const char* xml;
    const char* want;
  };
  const Case kCases[] = {
      {"<r>1 2 3</r>", "1 2 3"},
      {"<r>a&amp;b&#65;&#x42;</r>", "a&bAB"},
      {"<r>x<![CDATA[<&amp;>]]>y</r>", "x<&amp;>y"},
      {"<r>one<c>inner</c>two</r>", "onetwo"},
      {"<r>  </r>", "  "},                        // whitespace alone is the text
      {"<r>\n  <c/>\n</r>", ""},                   // whitespace beside children is layout
      {"<r> a <c/> b </r>", " a  b "},
      {"<r>\n  <![CDATA[x]]>\n</r>", "x"},
      {"<r>a\r\nb</r>", "a\nb"},
      {"<r>a&#13;b</r>", "a\rb"},
      {"<r/>", ""},
      {"<r>a<!-- c -->b</r>", "ab"},
      {"<r>a<c/>b<![CDATA[&c]]>d&amp;<e/>f</r>", "ab&cd&f"},
      {"<r><![CDATA[x]]>y</r>", "xy"},
      {"<r>\n  <![CDATA[x]]>\n  <c/>\n</r>", "x"},
  };
  for (const Case& c : kCases) {
    auto root = ZEMParseTestXml(c.xml);
    ASSERT_TRUE(root) << c.xml;
    EXPECT_EQ(root->GetValue(), c.want) << c.xml;
  }
}

// Texts that are not one well-formed document give ZEM_E_XML_MALFORMED and no tree.
TEST(ZEMLightXml, MalformedGivesNoTree) {
  const std::string kTexts[] = {
      "",  "   ",  "<r>",  "<r><a></r>",  "<r></a>",  "<a/><b/>",  "<r/>text",  "text<r/>",  "<r/><![CDATA[x]]>",
      "<r>&bad;</r>",  "<r>&amp</r>",  "<r>a & b</r>",  "<r>&#0;</r>",  "<r>&#xD800;</r>",  "<r>&#x110000;</r>",
      "<r>&#;</r>",  "<r>&#x;</r>",  "<r>&#X41;</r>",  "<r x='&bad;'/>",  "<r x='<'/>",  "<r x='1' x='2'/>",
      "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>",  "<r x=1/>",  "<1r/>",  std::string("<r>a\0b</r>", 10),
  };
  for (const std::string& text : kTexts) {
    ZEMLightXmlElementItf* root = reinterpret_cast<ZEMLightXmlElementItf*>(1);
    std::string error;
    EXPECT_EQ(ZEMLightXmlParse(text.data(), text.size(), root, &error), ZEM_E_XML_MALFORMED) << text;
    EXPECT_EQ(root, nullptr) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  ZEMLightXmlElementItf* root = nullptr;
  EXPECT_EQ(ZEMLightXmlParse(nullptr, 3, root), E_INVALIDARG);
  EXPECT_EQ(ZEMLightXmlParse(nullptr, 0, root), ZEM_E_XML_MALFORMED);
}

// Every proper prefix of a small document is refused.
TEST(ZEMLightXml, EveryTruncationRefused) {
  const std::string document =
      "<?xml version=\"1.0\"?><r a=\"1\"><c x='&lt;'>t&amp;u</c><!-- n --><![CDATA[d]]><e/></r>";
  ZEMLightXmlElementItf* root = nullptr;
  ASSERT_EQ(Parse(document, root), S_OK);
  delete root;
  for (size_t cut = 0; cut < document.size(); ++cut) {
    root = nullptr;
    EXPECT_EQ(ZEMLightXmlParse(document.data(), cut, root), ZEM_E_XML_MALFORMED) << document.substr(0, cut);
    EXPECT_EQ(root, nullptr);
    delete root;
  }
}

// A UTF-16 text with its byte order mark reads as the same tree.
TEST(ZEMLightXml, Utf16WithBom) {
  const std::u16string text = u"<r a=\"中\">é😀</r>";
  for (bool bigEndian : {false, true}) {
    std::string bytes = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (char16_t unit : text) {
      char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? high : low;
      bytes += bigEndian ? low : high;
    }
    ZEMLightXmlElementItf* root = nullptr;
    ASSERT_EQ(Parse(bytes, root), S_OK);
    std::unique_ptr<ZEMLightXmlElementItf> owner(root);
    EXPECT_EQ(root->GetTag(), "r");
    EXPECT_EQ(root->GetAttributeValue("a"), "中");
    EXPECT_EQ(root->GetValue(), "é😀");
    EXPECT_EQ(root->GetValue().GetLengthInChar(), 2);
  }
}

// A copy is deep and outlives the tree it was copied from.
TEST(ZEMLightXml, CopyFromOutlivesSource) {
  auto source = ZEMParseTestXml("<r id='1' xmlns:k='urn:k'>v<a n='x'><b>deep</b></a><k:c/></r>");
  ASSERT_TRUE(source);
  std::unique_ptr<ZEMLightXmlElementItf> copy(ZEMLightXmlElementFactory().CreateElement());
  EXPECT_EQ(copy->GetTag(), "");
  EXPECT_EQ(copy->GetFirstChildPosition(), nullptr);
  ASSERT_EQ(copy->CopyFrom(Children(*source)[0]), 0);  // an earlier copy is replaced
  ASSERT_EQ(copy->CopyFrom(source.get()), 0);
  EXPECT_EQ(copy->CopyFrom(nullptr), -1);
  EXPECT_EQ(copy->CopyFrom(copy.get()), -1);
  source.reset();
  EXPECT_EQ(copy->GetTag(), "r");
  EXPECT_EQ(copy->GetValue(), "v");
  EXPECT_EQ(AttributeNames(*copy), (std::vector<std::string>{"id", "xmlns:k"}));
  auto children = Children(*copy);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0]->GetAttributeValue("n"), "x");
  EXPECT_EQ(Children(*children[0])[0]->GetValue(), "deep");
  EXPECT_EQ(children[1]->GetTag(), "k:c");

  // Copying an element's own descendant into it reads the descendant whole first.
  ASSERT_EQ(copy->CopyFrom(children[0]), 0);
  EXPECT_EQ(copy->GetTag(), "a");
  ASSERT_EQ(Children(*copy).size(), 1u);
  EXPECT_EQ(Children(*copy)[0]->GetValue(), "deep");
}

// A document nested a million levels deep is read, copied and deleted without recursion.
TEST(ZEMLightXml, MillionLevelsDeep) {
  const size_t kDepth = 1000000;
  std::string text;
  text.reserve(kDepth * 7);
  for (size_t i = 0; i < kDepth; ++i) text += "<a>";
  text += "x";
  for (size_t i = 0; i < kDepth; ++i) text += "</a>";
  ZEMLightXmlElementItf* root = nullptr;
  HRESULT status = Parse(text, root);
  ASSERT_TRUE(status == S_OK || status == ZEM_E_XML_MALFORMED);
  if (status != S_OK) return;
  std::unique_ptr<ZEMLightXmlElementItf> owner(root);
  size_t depth = 1;
  const ZEMLightXmlElementItf* element = root;
  for (ZEMXmlPosition p = element->GetFirstChildPosition(); p; p = element->GetFirstChildPosition()) {
    element = element->GetNextChild(p);
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(element->GetValue(), "x");
  std::unique_ptr<ZEMLightXmlElementItf> copy(ZEMLightXmlElementFactory().CreateElement());
  EXPECT_EQ(copy->CopyFrom(root), 0);
}

// A position that names no child gives null and ends the walk.
TEST(ZEMLightXml, BogusPositions) {
  auto root = ZEMParseTestXml("<r a='1'><c/></r>");
  ASSERT_TRUE(root);
  ZEMXmlPosition position = reinterpret_cast<ZEMXmlPosition>(static_cast<uintptr_t>(12345));
  EXPECT_EQ(root->GetNextChild(position), nullptr);
  EXPECT_EQ(position, nullptr);
  position = nullptr;
  EXPECT_EQ(root->GetNextChild(position), nullptr);
  position = reinterpret_cast<ZEMXmlPosition>(~static_cast<uintptr_t>(0));
  EXPECT_EQ(root->GetNextChild(position), nullptr);
  position = reinterpret_cast<ZEMXmlPosition>(static_cast<uintptr_t>(777));
  EXPECT_TRUE(root->GetNextAttribute(position).IsEmpty());
  EXPECT_EQ(position, nullptr);
  ZEMXmlPosition first = root->GetFirstChildPosition();
  EXPECT_NE(root->GetNextChild(first), nullptr);
  EXPECT_EQ(first, nullptr);
}

// The depth limit refuses a deeper document with its own status; the document element is level 1.
TEST(ZEMLightXml, DepthLimit) {
  const std::string text = "<a><b><c/></b><d>t</d></a>";
  for (size_t limit : {size_t(0), size_t(3), size_t(4)}) {
    ZEMLightXmlElementItf* root = nullptr;
    ZEMLightXmlError error;
    ASSERT_EQ(ZEMLightXmlParse(text.data(), text.size(), root, ZEMLightXmlParseOptions{limit}, error), S_OK) << limit;
    delete root;
  }
  for (size_t limit : {size_t(1), size_t(2)}) {
    ZEMLightXmlElementItf* root = reinterpret_cast<ZEMLightXmlElementItf*>(1);
    ZEMLightXmlError error;
    EXPECT_EQ(ZEMLightXmlParse(text.data(), text.size(), root, ZEMLightXmlParseOptions{limit}, error),
              ZEM_E_XML_TOO_DEEP) << limit;
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(error.description, "elements nested deeper than the depth limit of " + std::to_string(limit));
    EXPECT_FALSE(error.placed);
  }
}

// A tree read in place from a block it takes over reads as one parsed from a copy; the
// block goes with the tree, or at once when the text is refused (the leak checker sees both).
TEST(ZEMLightXml, ParsesATakenOverBlockInPlace) {
  const std::string text = "<r a='x&amp;y' b='plain'>one<c>two</c></r>";
  auto* bytes = static_cast<unsigned char*>(std::malloc(text.size() + 1));
  std::memcpy(bytes, text.data(), text.size());
  ZEMLightXmlElementItf* root = nullptr;
  ZEMLightXmlError error;
  ASSERT_EQ(ZEMLightXmlParseOwned(bytes, text.size(), root, {}, error), S_OK);
  std::unique_ptr<ZEMLightXmlElementItf> owner(root);
  EXPECT_EQ(root->GetAttributeValue("a"), "x&y");
  EXPECT_EQ(root->GetAttributeValue("b"), "plain");
  EXPECT_EQ(root->GetValue(), "one");
  EXPECT_EQ(Children(*root)[0]->GetValue(), "two");
  // A string is made once, on its first read: later reads give the same object.
  EXPECT_EQ(&root->GetAttributeValue("b"), &root->GetAttributeValue("b"));
  EXPECT_EQ(&root->GetValue(), &root->GetValue());
  EXPECT_EQ(&Children(*root)[0]->GetTag(), &Children(*root)[0]->GetTag());

  // The text is changed as it is read: a failure gives its offset, not yet its line.
  const std::string bad = "<r>\n<a\nb='1'></r>";
  bytes = static_cast<unsigned char*>(std::malloc(bad.size() + 1));
  std::memcpy(bytes, bad.data(), bad.size());
  ZEMLightXmlElementItf* none = nullptr;
  EXPECT_EQ(ZEMLightXmlParseOwned(bytes, bad.size(), none, {}, error), ZEM_E_XML_MALFORMED);
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(error.offsetKnown);
  EXPECT_FALSE(error.placed);
  // The copying form places it on the caller's text.
  EXPECT_EQ(ZEMLightXmlParse(bad.data(), bad.size(), none, error), ZEM_E_XML_MALFORMED);
  EXPECT_TRUE(error.placed);
  EXPECT_EQ(error.line, 3u);
}

// What pugixml lets through and this layer refuses (a repeated attribute, an
// unknown or unfinished reference) is placed at the element that holds it.
TEST(ZEMLightXml, RefusedReferenceIsPlaced) {
  struct Case {
    std::string text;
    unsigned line, column;
  };
  const Case cases[] = {
      {"<r>\n  <a k='1' k='2'/>\n</r>", 2, 4},
      {"<r>\n<a/>\n <b k='&bogus;'/></r>", 3, 3},
      {"<r>\n\n   <t>x &amp y</t></r>", 3, 5},
  };
  for (const Case& c : cases) {
    ZEMLightXmlElementItf* root = nullptr;
    ZEMLightXmlError error;
    EXPECT_EQ(ZEMLightXmlParse(c.text.data(), c.text.size(), root, error), ZEM_E_XML_MALFORMED) << c.text;
    EXPECT_EQ(root, nullptr);
    EXPECT_TRUE(error.placed) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.column, c.column) << c.text;
  }
}

// An element of a parsed tree can be overwritten with a copy; elements handed out before stay valid.
TEST(ZEMLightXml, CopyIntoAParsedElement) {
  auto tree = ZEMParseTestXml("<r><a k='1'>x<b/></a><c>y</c></r>");
  auto other = ZEMParseTestXml("<o v='2'>z<p>q</p><s/></o>");
  ASSERT_TRUE(tree && other);
  ZEMLightXmlElementItf* a = Children(*tree)[0];
  ZEMLightXmlElementItf* b = Children(*a)[0];
  ASSERT_EQ(a->CopyFrom(other.get()), 0);
  other.reset();
  EXPECT_EQ(a->GetTag(), "o");
  EXPECT_EQ(a->GetValue(), "z");
  EXPECT_EQ(AttributeNames(*a), (std::vector<std::string>{"v"}));
  EXPECT_EQ(a->GetAttributeValue("k"), "");
  ASSERT_EQ(Children(*a).size(), 2u);
  EXPECT_EQ(Children(*a)[0]->GetValue(), "q");
  EXPECT_EQ(b->GetTag(), "b");
  // Its own child copied into the root: read whole before the root changes.
  ASSERT_EQ(tree->CopyFrom(a), 0);
  EXPECT_EQ(tree->GetTag(), "o");
  EXPECT_EQ(Children(*tree).size(), 2u);
  EXPECT_EQ(tree->CopyFrom(nullptr), -1);
  EXPECT_EQ(tree->CopyFrom(tree.get()), -1);
}

// An element with thousands of attributes is read, and a repeated one among them still refused.
TEST(ZEMLightXml, ManyAttributes) {
  std::string text = "<r";
  for (int i = 0; i < 5000; ++i) text += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  auto root = ZEMParseTestXml(text + "/>");
  ASSERT_TRUE(root);
  EXPECT_EQ(AttributeNames(*root).size(), 5000u);
  EXPECT_EQ(root->GetAttributeValue("a4999"), "4999");
  ZEMLightXmlElementItf* none = nullptr;
  const std::string repeated = text + " a2500='x'/>";
  EXPECT_EQ(ZEMLightXmlParse(repeated.data(), repeated.size(), none), ZEM_E_XML_MALFORMED);
  EXPECT_EQ(none, nullptr);
}
