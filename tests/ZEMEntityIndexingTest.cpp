// The entity indexing pass over the product structure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParsingTestPeer.h"
#include "ZEMKovexTestEnvironment.h"
#include "ZEMKovexVocabulary.h"
#include "ZEMTestXml.h"

namespace {

// Whether the lookup by identifier knows the identifier (its element may be
// null when only other entities name it).
bool Known(ZEMKovexParser& parser, HRESULT (ZEMKovexParser::*lookup)(int, ZEMLightXmlElementItf**), int id) {
  ZEMLightXmlElementItf* element = nullptr;
  return (parser.*lookup)(id, &element) == S_OK;
}

using Peer = ZEMKovexParsingTestPeer;

// Scans the document (owned by the parser from here) and indexes its entities.
HRESULT Index(ZEMKovexParser& parser, ZEMLightXmlElementItf* root, int schemaMajor = 4) {
  Peer peer(parser);
  peer.Adopt(root);
  peer.SetSchemaMajorVersion(schemaMajor);
  EXPECT_EQ(peer.ScanSections(), S_OK);
  return peer.IndexEntities();
}

HRESULT Index(ZEMKovexParser& parser, const std::string& structure, int schemaMajor = 4) {
  return Index(parser, ZEMParseTestXml("<Kovex>" + structure + "</Kovex>").release(), schemaMajor);
}

std::vector<int> Ids(const ZEMKovexIdListEntry* entry) {
  return entry ? entry->_IdList.Items() : std::vector<int>{};
}

std::string AttributeOf(const void* element, const char* name) {
  return static_cast<const ZEMLightXmlElementItf*>(element)->GetAttributeValue(name).Utf8();
}

using LocalIdLookup = HRESULT (ZEMKovexParser::*)(int, ZEMLightXmlElementItf**);

// The "n" attribute of the element a lookup by identifier gives: "(none)"
// for a known identifier without element, "(unknown)" when the lookup fails.
std::string NameById(ZEMKovexParser& parser, LocalIdLookup lookup, int id) {
  ZEMLightXmlElementItf* element = nullptr;
  if ((parser.*lookup)(id, &element) != S_OK) return "(unknown)";
  return element ? element->GetAttributeValue("n").Utf8() : "(none)";
}

// The identifiers of the elements in the list, in order.
std::vector<int> IdsOf(const ZEMRawCollPV& elements) {
  std::vector<int> ids;
  for (int i = 1; i <= elements.Size(); ++i) {
    int id = -1;
    static_cast<const ZEMLightXmlElementItf*>(elements[i])->GetAttributeValue("id").ConvertToNum(&id, "%d");
    ids.push_back(id);
  }
  return ids;
}

// The Instance3D and then the InstanceRep identifiers the reference aggregates, as the lookups give them.
std::vector<int> AggregatedIds(ZEMKovexParser& parser, int referenceId) {
  ZEMRawCollPV instances, instanceReps;
  EXPECT_EQ(parser.GetInstancesFromReference3D(referenceId, &instances), S_OK);
  std::vector<int> ids = IdsOf(instances);
  ZEMLightXmlElementItf* reference = nullptr;
  if (parser.GetReference3DFromLocalID(referenceId, &reference) == S_OK && reference) {
    EXPECT_EQ(parser.GetRepInstancesFromReference3D(reference, &instanceReps), S_OK);
    for (int id : IdsOf(instanceReps)) ids.push_back(id);
  }
  return ids;
}

}  // namespace

// Entries come from whichever side is met first: instances and aspects may precede their reference.
TEST(EntityIndexing, DocumentOrderDoesNotMatter) {
  ZEMKovexParser parser;
  ASSERT_EQ(Index(parser, R"(<ProductStructure root="5">
      <Instance3D id="7" n="i7"><IsAggregatedBy>5</IsAggregatedBy></Instance3D>
      <Entity xsi:type="SubElementGPAspectType" aspectOwner="4" n="aspect"/>
      <InstanceRep id="9"><Other/><IsAggregatedBy> 5</IsAggregatedBy></InstanceRep>
      <Reference3D id="5" n="r5"/>
      <ReferenceRep id="4" n="rr4"/>
      <Instance3D id="8"><IsAggregatedBy>77</IsAggregatedBy></Instance3D>
    </ProductStructure>)"),
            S_OK);
  Peer peer(parser);
  EXPECT_EQ(NameById(parser, &ZEMKovexParser::GetReference3DFromLocalID, 5), "r5");
  EXPECT_EQ(AggregatedIds(parser, 5), (std::vector<int>{7, 9}));
  EXPECT_EQ(Peer::AllWithId(peer.Reference3DTable(), 5).size(), 1u);

  EXPECT_EQ(NameById(parser, &ZEMKovexParser::GetReferenceRepFromLocalID, 4), "rr4");
  ZEMLightXmlElementItf* representation = nullptr;
  ASSERT_EQ(parser.GetReferenceRepFromLocalID(4, &representation), S_OK);
  ZEMRawCollPV aspects;
  EXPECT_EQ(parser.GetAspectListFromReferenceRep(representation, &aspects), S_OK);
  ASSERT_EQ(aspects.Size(), 1);
  EXPECT_EQ(AttributeOf(aspects[1], "n"), "aspect");

  // An instance naming a reference that does not exist leaves an entry without element.
  EXPECT_EQ(NameById(parser, &ZEMKovexParser::GetReference3DFromLocalID, 77), "(none)");
  EXPECT_EQ(AggregatedIds(parser, 77), std::vector<int>{8});

  EXPECT_EQ(NameById(parser, &ZEMKovexParser::GetInstance3DFromLocalID, 7), "i7");
  EXPECT_NE(NameById(parser, &ZEMKovexParser::GetInstanceRepFromLocalID, 9), "(unknown)");
  ZEMLightXmlElementItf* root = nullptr;
  ASSERT_EQ(parser.GetProductStructureRootReference(&root), S_OK);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetAttributeValue("n"), "r5");
}

// The tag names the kind before XSI_TYPE_S; aspects and formats are listed only without identifier.
TEST(EntityIndexing, KindsAndLists) {
  ZEMKovexParser parser;
  ASSERT_EQ(Index(parser, R"(<ProductStructure>
      <Instance3D id="1" xsi:type="Reference3DType"><IsAggregatedBy>2</IsAggregatedBy></Instance3D>
      <Thing id="2" xsi:type="Reference3DType"/>
      <Thing id="3" xsi:type="ReferenceRepType"/>
      <Thing id="4" xsi:type="InstanceRepType"><IsAggregatedBy>2</IsAggregatedBy></Thing>
      <kvx:Reference3D id="6"/>
      <A xsi:type="GraphicPropertiesAspectType" n="a1"/>
      <A id="10" xsi:type="GraphicPropertiesAspectType" n="a2"/>
      <F xsi:type="RepFormatType" n="f1"/>
      <F id="11" xsi:type="RepFormatType" n="f2"/>
      <Thing xsi:type="Unknown"/>
    </ProductStructure>)"),
            S_OK);
  Peer peer(parser);
  EXPECT_NE(NameById(parser, &ZEMKovexParser::GetInstance3DFromLocalID, 1), "(unknown)");
  EXPECT_EQ(AggregatedIds(parser, 2), (std::vector<int>{1, 4}));
  EXPECT_NE(NameById(parser, &ZEMKovexParser::GetReference3DFromLocalID, 2), "(none)");
  EXPECT_NE(NameById(parser, &ZEMKovexParser::GetReferenceRepFromLocalID, 3), "(unknown)");
  EXPECT_NE(NameById(parser, &ZEMKovexParser::GetInstanceRepFromLocalID, 4), "(unknown)");
  // A prefixed tag names no kind.
  EXPECT_EQ(NameById(parser, &ZEMKovexParser::GetReference3DFromLocalID, 6), "(unknown)");
  ASSERT_EQ(peer.GraphicPropertiesAspectList().Size(), 1);
  EXPECT_EQ(AttributeOf(peer.GraphicPropertiesAspectList()[1], "n"), "a1");
  ASSERT_EQ(peer.RepFormatList().Size(), 1);
  EXPECT_EQ(AttributeOf(peer.RepFormatList()[1], "n"), "f1");
  // No ROOT_S and no Reference3D with identifier 0: no root reference.
  ZEMLightXmlElementItf* root = nullptr;
  EXPECT_EQ(parser.GetProductStructureRootReference(&root), S_OK);
  EXPECT_EQ(root, nullptr);
}

// Identifiers that are no numbers read as 0; so does a missing ROOT_S. Those
// that overflow 32 bits are refused: the entity is not indexed, and an
// aggregation that overflows names no reference.
TEST(EntityIndexing, UnreadableIdentifiersAreZero) {
  ZEMKovexParser parser;
  ASSERT_EQ(Index(parser, R"(<ProductStructure>
      <Reference3D id="abc" n="r0"/>
      <Instance3D id="zz"><IsAggregatedBy>x</IsAggregatedBy></Instance3D>
      <Instance3D id="4294967296"><IsAggregatedBy>x</IsAggregatedBy></Instance3D>
      <Instance3D id="5"><IsAggregatedBy>99999999999</IsAggregatedBy></Instance3D>
      <Instance3D id="-2147483649"><IsAggregatedBy>1</IsAggregatedBy></Instance3D>
      <Entity xsi:type="SubElementGPAspectType" aspectOwner="many"/>
    </ProductStructure>)"),
            S_OK);
  Peer peer(parser);
  EXPECT_EQ(Peer::AllWithId(peer.Instance3DTable(), 0).size(), 1u);
  int references = 0, instances = 0, referenceReps = 0, instanceReps = 0;
  EXPECT_EQ(parser.GetEntityCounts(references, instances, referenceReps, instanceReps), S_OK);
  EXPECT_EQ(instances, 2);
  EXPECT_EQ(NameById(parser, &ZEMKovexParser::GetReference3DFromLocalID, 0), "r0");
  auto* zero = Peer::FindId<ZEMKovexIdListEntry>(peer.Reference3DTable(), 0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(Ids(zero), (std::vector<int>{0}));  // reference 0 lies below what the lookups take
  EXPECT_EQ(peer.Reference3DTable()->Size(), 1);
  EXPECT_TRUE(Known(parser, &ZEMKovexParser::GetReferenceRepFromLocalID, 0));
  ZEMLightXmlElementItf* root = nullptr;
  EXPECT_EQ(parser.GetProductStructureRootReference(&root), S_OK);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetAttributeValue("n"), "r0");
  ZEMListValZEMUnicodeString kinds, identifiers;
  EXPECT_EQ(parser.GetRefusedIdentifiers(kinds, identifiers), S_OK);
  EXPECT_EQ(identifiers.Items(), (std::vector<ZEMUnicodeString>{"4294967296", "-2147483649"}));
}

// Aggregation: under 0 when the children end without IS_AGGREGATED_BY_S,
// none without children or when a null child comes first.
TEST(EntityIndexing, InstancesWithoutAggregation) {
  ZEMKovexParser parser;
  ASSERT_EQ(Index(parser, ZEMParseNullChildXml(R"(<Kovex><ProductStructure>
      <Instance3D id="1"/>
      <Instance3D id="2"><Other/></Instance3D>
      <Instance3D id="3"><NullChild/><IsAggregatedBy>8</IsAggregatedBy></Instance3D>
      <Instance3D id="4"><IsAggregatedBy>8</IsAggregatedBy><NullChild/></Instance3D>
    </ProductStructure></Kovex>)")),
            S_OK);
  Peer peer(parser);
  EXPECT_EQ(peer.Instance3DTable()->Size(), 4);
  EXPECT_EQ(Ids(Peer::FindId<ZEMKovexIdListEntry>(peer.Reference3DTable(), 0)), std::vector<int>{2});
  EXPECT_EQ(Ids(Peer::FindId<ZEMKovexIdListEntry>(peer.Reference3DTable(), 8)), std::vector<int>{4});
  EXPECT_EQ(peer.Reference3DTable()->Size(), 2);
}

// No product structure, or a null child in it: E_FAIL, what came before stays indexed.
TEST(EntityIndexing, Failures) {
  ZEMKovexParser none;
  EXPECT_EQ(Index(none, "<DefaultView/>"), E_FAIL);

  ZEMKovexParser broken;
  EXPECT_EQ(Index(broken, ZEMParseNullChildXml("<Kovex><ProductStructure><Reference3D id='1'/><NullChild/>"
                                               "<Reference3D id='2'/></ProductStructure></Kovex>")),
            E_FAIL);
  EXPECT_TRUE(Known(broken, &ZEMKovexParser::GetReference3DFromLocalID, 1));
  EXPECT_FALSE(Known(broken, &ZEMKovexParser::GetReference3DFromLocalID, 2));
}

// User-defined attributes are collected for the four entity kinds, with types from the archive's schemas.
TEST(EntityIndexing, CollectsUserDefinedAttributes) {
  ZEMKovexParser parser;
  ZEMTestFolder folder;
  ZEMLoadTestArchive(folder, {{"a.xsd", "<s><l1><l2><l3><l4><e name='Weight' type='xs:double'/></l4></l3></l2></l1></s>"},
                              {"b.xsd", "<s><l1><l2><l3><l4><e name='Grade' type='xs:int'/></l4></l3></l2></l1></s>"}});
  ASSERT_EQ(Index(parser, ZEMParseNullChildXml(R"(<Kovex>
      <ProductStructure xmlns:usr="urn:u" xmlns:org="urn:o">
        <Reference3D id="1"><usr:Weight>2</usr:Weight><org:Grade>A</org:Grade></Reference3D>
        <Instance3D id="2"><usr:Weight>3</usr:Weight><NullChild/></Instance3D>
        <InstanceRep id="3"><IsAggregatedBy>1</IsAggregatedBy><org:Grade>B</org:Grade></InstanceRep>
        <ReferenceRep id="4"><usr:Weight>5</usr:Weight></ReferenceRep>
        <Thing id="5" xsi:type="RepFormatType"><usr:Weight>6</usr:Weight></Thing>
      </ProductStructure></Kovex>)")),
            S_OK);
  Peer peer(parser);
  auto* attributes = peer.UserDefinedAttributeTable();
  ASSERT_NE(Peer::FindKey<ZEMKovexKeyNodeList>(attributes, 1), nullptr);
  EXPECT_EQ(Peer::FindKey<ZEMKovexKeyNodeList>(attributes, 1)->_NodeList.Size(), 2);
  EXPECT_EQ(Peer::FindKey<ZEMKovexKeyNodeList>(attributes, 2), nullptr);  // dropped at its null child
  EXPECT_NE(Peer::FindKey<ZEMKovexKeyNodeList>(attributes, 3), nullptr);
  EXPECT_NE(Peer::FindKey<ZEMKovexKeyNodeList>(attributes, 4), nullptr);
  EXPECT_EQ(Peer::FindKey<ZEMKovexKeyNodeList>(attributes, 5), nullptr);
  EXPECT_TRUE(Known(parser, &ZEMKovexParser::GetInstance3DFromLocalID, 2));  // the entity itself stays indexed
  EXPECT_EQ(peer.SchemaTypeTable()->Size(), 2);
}

// Without a declared prefix no schema is read and nothing is collected.
TEST(EntityIndexing, NoPrefixNoSchema) {
  ZEMKovexParser parser;
  ZEMTestFolder folder;
  ZEMLoadTestArchive(folder, {{"a.xsd", "<s><l1><l2><l3><l4><e name='W' type='t'/></l4></l3></l2></l1></s>"}});
  ASSERT_EQ(Index(parser, "<ProductStructure><Reference3D id='1'><usr:W/></Reference3D></ProductStructure>"), S_OK);
  Peer peer(parser);
  EXPECT_EQ(peer.SchemaTypeTable()->Size(), 0);
  EXPECT_EQ(peer.UserDefinedAttributeTable()->Size(), 0);
}

namespace {

constexpr int64_t kWritten = 1700000000;

std::string Certificate8(int64_t time) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((static_cast<uint64_t>(time) >> (8 * i)) & 0xFF));
  return bytes;
}

const char* const kTechRepStructure = R"(<ProductStructure>
    <Reference3D id="1"/>
    <Reference3D id="2" format="TECHREP"/>
    <Instance3D id="3" format="TECHREP"><IsAggregatedBy>1</IsAggregatedBy></Instance3D>
    <ReferenceRep id="4" format="TECHREP"/>
    <Aspect xsi:type="GraphicPropertiesAspectType" format="TECHREP"/>
    <Instance3D id="5" format="other"><IsAggregatedBy>1</IsAggregatedBy></Instance3D>
  </ProductStructure>)";

struct TechRepOutcome {
  bool indexed;  // the "TECHREP" elements are in the tables
  bool checked;
};

// Indexes the TECHREP structure against an archive whose document is stamped at kWritten.
TechRepOutcome IndexTechRep(int schemaMajor, int64_t certificateTime) {
  ZEMKovexParser parser;
  ZEMTestFolder folder;
  ZEMLoadTestArchive(folder, {{"doc.kovex", "<K/>", kWritten}, {"IntegrityCertificate.bin", Certificate8(certificateTime)}});
  EXPECT_EQ(Index(parser, kTechRepStructure, schemaMajor), S_OK);
  Peer peer(parser);
  bool reference = Known(parser, &ZEMKovexParser::GetReference3DFromLocalID, 2);
  bool instance = Known(parser, &ZEMKovexParser::GetInstance3DFromLocalID, 3);
  bool representation = Known(parser, &ZEMKovexParser::GetReferenceRepFromLocalID, 4);
  bool aspect = peer.GraphicPropertiesAspectList().Size() == 1;
  EXPECT_TRUE(reference == instance && instance == representation && representation == aspect);
  EXPECT_EQ(Ids(Peer::FindId<ZEMKovexIdListEntry>(peer.Reference3DTable(), 1)),
            reference ? (std::vector<int>{3, 5}) : std::vector<int>{5});
  return {reference, peer.IntegrityChecked()};
}

}  // namespace

// "TECHREP" elements: indexed below schema 4 without any check; from 4 on only while the certificate holds.
TEST(EntityIndexing, TechRepFollowsTheCertificate) {
  ZEMScopedEnvironment utc("TZ", "UTC0");
  bool wasEnabled = ZEMKovexParser::IsIntegrityCheckEnabled();
  ZEMKovexParser::SetIntegrityCheckEnabled(true);
  ZEMKovexImportToolsTraces.SetCapture([](const std::string&) {});

  TechRepOutcome schema3 = IndexTechRep(3, kWritten - 2);
  EXPECT_TRUE(schema3.indexed);
  EXPECT_FALSE(schema3.checked);
  TechRepOutcome failed = IndexTechRep(4, kWritten - 2);
  EXPECT_FALSE(failed.indexed);
  EXPECT_TRUE(failed.checked);
  TechRepOutcome passed = IndexTechRep(4, kWritten);
  EXPECT_TRUE(passed.indexed);
  EXPECT_TRUE(passed.checked);
  ZEMKovexParser::SetIntegrityCheckEnabled(false);
  TechRepOutcome off = IndexTechRep(5, kWritten - 2);
  EXPECT_TRUE(off.indexed);
  EXPECT_TRUE(off.checked);

  ZEMKovexImportToolsTraces.SetCapture({});
  ZEMKovexParser::SetIntegrityCheckEnabled(wasEnabled);
}

// The check runs once per opening, at the first "TECHREP" element.
TEST(EntityIndexing, CertificateIsCheckedOnce) {
  ZEMScopedEnvironment utc("TZ", "UTC0");
  bool wasEnabled = ZEMKovexParser::IsIntegrityCheckEnabled();
  ZEMKovexParser::SetIntegrityCheckEnabled(true);
  int checks = 0;
  ZEMKovexImportToolsTraces.SetCapture([&checks](const std::string& line) { checks += line == "CheckIntegrityCertificat"; });
  IndexTechRep(4, kWritten);
  EXPECT_EQ(checks, 1);
  ZEMKovexImportToolsTraces.SetCapture({});
  ZEMKovexParser::SetIntegrityCheckEnabled(wasEnabled);
}
