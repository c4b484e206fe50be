// ZEMKovexParser construction and destruction: accessors, numeric locale, shared import manager, metaobject, trace.
#include "ZEMKovexParser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "ZEMKovexImportManagerFactory.h"

namespace {

std::string NumericLocaleName() {
  const char* name = std::setlocale(LC_NUMERIC, nullptr);
  return name ? name : "";
}

// Puts LC_NUMERIC back as the test found it.
class NumericLocaleGuard {
 public:
  NumericLocaleGuard() : _Saved(NumericLocaleName()) {}
  ~NumericLocaleGuard() { std::setlocale(LC_NUMERIC, _Saved.c_str()); }

 private:
  std::string _Saved;
};

// A named locale other than "C" that setlocale accepts, with the name it reports.
std::string OtherNumericLocale() {
  for (const char* name : {"C.UTF-8", "C.utf8", "POSIX"}) {
    const char* set = std::setlocale(LC_NUMERIC, name);
    if (set && std::string(set) != "C") return set;
  }
  return "";
}

}  // namespace

// Every accessor of a fresh parser answers S_OK with nothing; a null out-pointer gives E_FAIL.
TEST(ZEMParserLifecycle, FreshParserAccessors) {
  ZEMKovexParser parser;
  using Accessor = HRESULT (ZEMKovexParser::*)(ZEMLightXmlElementItf**);
  const Accessor kAccessors[] = {
      &ZEMKovexParser::GetKovexRootNode,          &ZEMKovexParser::GetDefaultSessionPropertiesNode,
      &ZEMKovexParser::GetDefaultViewNode,        &ZEMKovexParser::GetGraphicMaterialSetNode,
      &ZEMKovexParser::GetProductStructureRootReference, &ZEMKovexParser::GetSpecificExtensionSetNode,
  };
  for (Accessor accessor : kAccessors) {
    ZEMLightXmlElementItf* element = reinterpret_cast<ZEMLightXmlElementItf*>(1);
    EXPECT_EQ((parser.*accessor)(&element), S_OK);
    EXPECT_EQ(element, nullptr);
    EXPECT_EQ((parser.*accessor)(nullptr), E_FAIL);
  }
  unsigned short major = 9, minor = 9;
  EXPECT_EQ(parser.GetKovexSchemaVersion(major, minor), S_OK);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
  ZEMUnicodeString path("stale");
  EXPECT_EQ(parser.GetFilePath(path), S_OK);
  EXPECT_TRUE(path.IsEmpty());
}

// A parser keeps "C" while it lives; with interleaved lifetimes (destroyed
// in construction order) "C" stays while any parser lives and the host's
// locale comes back when the last one goes.
TEST(ZEMParserLifecycle, LocaleDestroyedInConstructionOrder) {
  NumericLocaleGuard guard;
  const std::string other = OtherNumericLocale();
  if (other.empty()) GTEST_SKIP() << "no named locale besides C";
  auto first = std::make_unique<ZEMKovexParser>();
  EXPECT_EQ(NumericLocaleName(), "C");
  auto second = std::make_unique<ZEMKovexParser>();
  first.reset();
  EXPECT_EQ(NumericLocaleName(), "C");
  auto third = std::make_unique<ZEMKovexParser>();
  second.reset();
  EXPECT_EQ(NumericLocaleName(), "C");
  third.reset();
  EXPECT_EQ(NumericLocaleName(), other);
}

// Destroyed in reverse order, two parsers restore the name the first one found.
TEST(ZEMParserLifecycle, LocaleDestroyedInReverseOrder) {
  NumericLocaleGuard guard;
  const std::string other = OtherNumericLocale();
  if (other.empty()) GTEST_SKIP() << "no named locale besides C";
  auto first = std::make_unique<ZEMKovexParser>();
  auto second = std::make_unique<ZEMKovexParser>();
  second.reset();
  EXPECT_EQ(NumericLocaleName(), "C");
  first.reset();
  EXPECT_EQ(NumericLocaleName(), other);
}

// The parser that created the shared manager releases it; one that found it gives back only its reference.
TEST(ZEMParserLifecycle, SharedImportManager) {
  ZEMIKovexImportManager* existing = nullptr;
  ZEMKovexImportManagerFactory::GetKovexImportManager(existing);
  if (existing) {
    existing->Release();
    GTEST_SKIP() << "a process-wide import manager is already alive";
  }
  auto creator = std::make_unique<ZEMKovexParser>();
  ZEMIKovexImportManager* manager = nullptr;
  ASSERT_EQ(ZEMKovexImportManagerFactory::GetKovexImportManager(manager), S_OK);
  ASSERT_NE(manager, nullptr);
  const unsigned long before = manager->GetReferenceCount();

  auto finder = std::make_unique<ZEMKovexParser>();
  EXPECT_EQ(manager->GetReferenceCount(), before + 1);
  finder.reset();
  EXPECT_EQ(manager->GetReferenceCount(), before);
  ZEMIKovexImportManager* again = nullptr;
  EXPECT_EQ(ZEMKovexImportManagerFactory::GetKovexImportManager(again), S_OK);
  EXPECT_EQ(again, manager);
  again->Release();

  manager->Release();  // our own reference, before the creator goes
  creator.reset();
  ZEMIKovexImportManager* after = reinterpret_cast<ZEMIKovexImportManager*>(1);
  EXPECT_EQ(ZEMKovexImportManagerFactory::GetKovexImportManager(after), S_FALSE);
  EXPECT_EQ(after, nullptr);
}

// The parser declares itself to the component model as a kind of ZEMBaseUnknown.
TEST(ZEMParserLifecycle, ComponentModelDeclaration) {
  ZEMKovexParser* parser = new ZEMKovexParser;
  EXPECT_STREQ(parser->IsA(), "ZEMKovexParser");
  EXPECT_NE(parser->IsAKindOf("ZEMKovexParser"), 0);
  EXPECT_NE(parser->IsAKindOf("ZEMBaseUnknown"), 0);
  EXPECT_EQ(parser->IsAKindOf("ZEMKovexImportManager"), 0);
  ZEMBaseUnknown* base = parser;
  EXPECT_STREQ(base->IsA(), "ZEMKovexParser");
  const ZEMMetaObject* meta = base->GetMetaObject();
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta, ZEMKovexParser::MetaObject());
  EXPECT_EQ(meta->GetClassKind(), 1);
  EXPECT_EQ(meta->GetBase(), ZEMBaseUnknown::MetaObject());
  EXPECT_STREQ(meta->GetLateType(), "ZEMNull");
  EXPECT_STREQ(meta->GetModuleName(), "ZEMKovexImportTools");
  EXPECT_EQ(meta->GetObjectSize(), sizeof(ZEMKovexParser));
  EXPECT_EQ(base->Release(), 0u);  // the last reference deletes it through the class allocator
}

// The module's trace channel exists with its names and settings, and its lines can be captured.
TEST(ZEMParserLifecycle, TraceChannel) {
  EXPECT_EQ(ZEMKovexImportToolsTraces.GetName(), "ZEMKovexImportToolsTraces");
  EXPECT_EQ(ZEMKovexImportToolsTraces.GetDescription(), "Traces for module ZEMKovexImportTools");
  EXPECT_TRUE(ZEMKovexImportToolsTraces.IsActive());
  EXPECT_EQ(ZEMKovexImportToolsTraces.GetSink(), "STDERR");
  EXPECT_EQ(ZEMKovexImportToolsTraces.GetBufferSize(), 1024);
  std::vector<std::string> lines;
  ZEMKovexImportToolsTraces.SetCapture([&lines](const std::string& line) { lines.push_back(line); });
  ZEMKovexImportToolsTraces.TraPutLN("first line");
  ZEMKovexImportToolsTraces.TraPutLN(nullptr);
  ZEMKovexImportToolsTraces.TraPutLN(std::string(2000, 'x').c_str());
  ZEMKovexImportToolsTraces.SetCapture(nullptr);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "first line");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2].size(), 1024u);
}
