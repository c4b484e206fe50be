// Lookups between the entities of an opened document, and the
// representation lookups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexParsingTestPeer.h"
#include "ZEMTestXml.h"

namespace {

using Peer = ZEMKovexParsingTestPeer;
// The cast is needed because the literal is unsigned with its top bit set, while HRESULT is
// signed; that bit also makes it a failure code. GetRepInstancesFromReference3D answers with it
// for a null element, a null list or a dropped table, but with E_FAIL for an unknown identifier,
// so the tests compare exact values.
constexpr HRESULT kNullArgument = static_cast<HRESULT>(0x80000001);

// The version text decides which reference rules the parser applies: with 4.2 a bare number is
// local, with 3.1 the scope inside the URN decides. The sections follow the structure as siblings
// under the root, and leaving them out gives a document without a representation set.
std::string Document(const char* version, const std::string& structure, const std::string& sections = "") {
  return std::string("<Kovex><Header><SchemaVersion>") + version + "</SchemaVersion></Header>" + structure +
         sections + "</Kovex>";
}

// Reference 5 aggregates Instance3D 9, Instance3D 3 and InstanceRep 4, in
// that order; instance 3 names a reference of another document.
const char* const kStructure4 = R"(<ProductStructure root="5">
  <Reference3D id="5" name="Assembly"/>
  <Instance3D id="9" name="i9"><IsAggregatedBy>5</IsAggregatedBy><IsInstanceOf>6</IsInstanceOf></Instance3D>
  <Instance3D id="3" name="i3"><IsAggregatedBy>5</IsAggregatedBy><IsInstanceOf>urn:KOVEX:Bolt.kovex#12</IsInstanceOf></Instance3D>
  <InstanceRep id="4" name="r4"><IsAggregatedBy>5</IsAggregatedBy><IsInstanceOf>7</IsInstanceOf></InstanceRep>
  <Reference3D id="6" name="Part"/>
  <Reference3D id="12" name="LocalTwelve"/>
  <ReferenceRep id="7" name="Shape"/>
  <ReferenceRep id="8" name="Bare"/>
  <InstanceRep id="14" name="r14"><IsAggregatedBy>6</IsAggregatedBy><IsInstanceOf>urn:KOVEX:Other.kovex#8</IsInstanceOf></InstanceRep>
  <Instance3D id="20" name="i20"><IsAggregatedBy>6</IsAggregatedBy><V_Name>no reference</V_Name></Instance3D>
  <Instance3D id="21" name="i21"><IsAggregatedBy>30</IsAggregatedBy><IsInstanceOf>31</IsInstanceOf></Instance3D>
  <Instance3D id="22" name="i22"/>
  <Format xsi:type="RepFormatType" owner="7" name="f1"/>
  <Format xsi:type="RepFormatType" owner="8" name="f2"/>
  <Format xsi:type="RepFormatType" owner="seven" name="f3"/>
  <Format xsi:type="RepFormatType" owner="7" name="f4"/>
</ProductStructure>)";

// The identifiers cover the edge cases of the number match: a text that is no number, 7 twice so
// that the order decides, and -1 to be asked for as an unsigned value. The second extension has no
// identifier at all.
const char* const kSections = R"(<GeometricRepresentationSet>
  <Representation id="x" name="g0"/><Representation id="7" name="g1"/><Representation id="7" name="g2"/>
  <Representation id="-1" name="g3"/>
</GeometricRepresentationSet>
<SpecificExtensionSet><SpecificExtension id="2" name="e2"/><SpecificExtension name="e-1"/></SpecificExtensionSet>)";

// ASSERT_EQ needs a void function and leaves only this helper, so a test goes on after a failed
// opening. The call to release() gives up the tree here, and the raw pointer goes to the parser.
void Open(ZEMKovexParser& parser, const std::string& xml) {
  ASSERT_EQ(parser.InitParsing(ZEMParseTestXml(xml).release()), S_OK);
}

// The name attribute of an element, "null" for none.
std::string NameOf(const void* element) {
  // The cast from void is unchecked, so the list entry must really be an element pointer. Mapping
  // null to a word lets the tables below expect a missing element by name.
  return element ? static_cast<const ZEMLightXmlElementItf*>(element)->GetAttributeValue("name").Utf8() : "null";
}

// The collection counts from 1, so the loop runs up to and including Size(). Null entries stay
// visible as "null" instead of being skipped.
std::vector<std::string> Names(const ZEMRawCollPV& list) {
  std::vector<std::string> names;
  for (int i = 1; i <= list.Size(); ++i) names.push_back(NameOf(list[i]));
  return names;
}

// Returns the identifier list by value, so a test can hold it against the state after a lookup
// that reorders the stored one. An unknown reference and an empty list both give an empty vector.
std::vector<int> StoredIds(ZEMKovexParser& parser, int referenceId) {
  auto* entry = Peer::FindId<ZEMKovexIdListEntry>(Peer(parser).Reference3DTable(), referenceId);
  return entry ? entry->_IdList.Items() : std::vector<int>{};
}

// Uses EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value. After a
// failure the caller therefore gets whatever pointer the lookup left.
ZEMLightXmlElementItf* Reference(ZEMKovexParser& parser, int id) {
  ZEMLightXmlElementItf* reference = nullptr;
  EXPECT_EQ(parser.GetReference3DFromLocalID(id, &reference), S_OK) << id;
  return reference;
}

}  // namespace

// The lists come back in ascending identifier order, each of its own kind,
// and the stored list stays sorted afterwards.
TEST(StructureLookups, AggregatedInstancesSortTheStoredList) {
  ZEMKovexParser parser;
  Open(parser, Document("4.2", kStructure4));
  // Before any lookup the list holds document order, with the InstanceRep 4 in the same list as
  // the two Instance3D elements.
  EXPECT_EQ(StoredIds(parser, 5), (std::vector<int>{9, 3, 4}));

  // The null entry is there to be removed: the result has exactly two names, so this operation
  // empties the caller's list before filling it.
  ZEMRawCollPV instances;
  instances.Append(nullptr);
  ASSERT_EQ(parser.GetInstancesFromReference3D(5, &instances), S_OK);
  EXPECT_EQ(Names(instances), (std::vector<std::string>{"i3", "i9"}));
  // The whole stored list was sorted, including 4, which the lookup then left out of its result as
  // being of the other kind.
  EXPECT_EQ(StoredIds(parser, 5), (std::vector<int>{3, 4, 9}));

  ZEMRawCollPV reps;
  // Called twice on the same list to show the difference from the operation above: this one
  // appends, so r4 stands there twice.
  ASSERT_EQ(parser.GetRepInstancesFromReference3D(Reference(parser, 5), &reps), S_OK);
  ASSERT_EQ(parser.GetRepInstancesFromReference3D(Reference(parser, 5), &reps), S_OK);
  EXPECT_EQ(Names(reps), (std::vector<std::string>{"r4", "r4"}));
  EXPECT_EQ(StoredIds(parser, 5), (std::vector<int>{3, 4, 9}));
}

// Bad identifiers and arguments of the two list operations, each with its own status.
TEST(StructureLookups, AggregatedInstancesRefuseBadArguments) {
  ZEMKovexParser parser;
  Open(parser, Document("4.2", kStructure4));
  // One placeholder entry shows how far a refused call got, since the list is emptied only after
  // some of the checks.
  ZEMRawCollPV list;
  list.Append(nullptr);
  EXPECT_EQ(parser.GetInstancesFromReference3D(0, &list), E_FAIL);
  EXPECT_EQ(parser.GetInstancesFromReference3D(-2, &list), E_FAIL);
  // Identifiers 0 and -2 are refused before the list is touched, so the placeholder is still
  // there.
  EXPECT_EQ(list.Size(), 1);
  EXPECT_EQ(parser.GetInstancesFromReference3D(5, nullptr), E_FAIL);
  // 99 passes the check on the sign, so the list is emptied before the table is found to have no
  // such reference. A caller loses the old contents although the call fails.
  EXPECT_EQ(parser.GetInstancesFromReference3D(99, &list), E_FAIL);
  EXPECT_EQ(list.Size(), 0);

  // These elements are not part of the opened document. The operation takes the identifier from
  // the attribute of whatever element it is given, and an unknown or absent one ends in E_FAIL.
  auto unknown = ZEMParseTestXml("<Reference3D id='99'/>");
  auto withoutId = ZEMParseTestXml("<Reference3D/>");
  EXPECT_EQ(parser.GetRepInstancesFromReference3D(nullptr, &list), kNullArgument);
  EXPECT_EQ(parser.GetRepInstancesFromReference3D(Reference(parser, 5), nullptr), kNullArgument);
  EXPECT_EQ(parser.GetRepInstancesFromReference3D(unknown.get(), &list), E_FAIL);
  EXPECT_EQ(parser.GetRepInstancesFromReference3D(withoutId.get(), &list), E_FAIL);

  // Without any reference the table is dropped at opening.
  ZEMKovexParser noReferences;
  Open(noReferences, Document("4.2", R"(<ProductStructure root="1"><ReferenceRep id="7"/></ProductStructure>)"));
  ASSERT_EQ(Peer(noReferences).Reference3DTable(), nullptr);
  // The same element gave E_FAIL above, where a table existed. Without a table the element form
  // reports the null argument status, while the identifier form stays with E_FAIL.
  EXPECT_EQ(noReferences.GetRepInstancesFromReference3D(unknown.get(), &list), kNullArgument);
  EXPECT_EQ(noReferences.GetInstancesFromReference3D(1, &list), E_FAIL);
}

// The four lookups by identifier, over found, named-only and unknown identifiers.
TEST(StructureLookups, LookupsByLocalId) {
  ZEMKovexParser parser;
  Open(parser, Document("4.2", kStructure4));
  using Lookup = HRESULT (ZEMKovexParser::*)(int, ZEMLightXmlElementItf**);
  struct Case {
    Lookup lookup;
    int id;
    HRESULT status;
    const char* name;
  };
  // Each kind has a table of its own, so 4 is found as an InstanceRep but not as an Instance3D.
  // Identifier 30 has an entry because instance 21 is aggregated by it, but the entry has no
  // element, hence S_OK with null. Identifier 31 is only the target of an IsInstanceOf, which
  // makes no entry, hence E_FAIL.
  const Case cases[] = {
      {&ZEMKovexParser::GetInstance3DFromLocalID, 9, S_OK, "i9"},
      {&ZEMKovexParser::GetInstance3DFromLocalID, 4, E_FAIL, "null"},
      {&ZEMKovexParser::GetInstanceRepFromLocalID, 4, S_OK, "r4"},
      {&ZEMKovexParser::GetInstanceRepFromLocalID, 9, E_FAIL, "null"},
      {&ZEMKovexParser::GetReference3DFromLocalID, 6, S_OK, "Part"},
      {&ZEMKovexParser::GetReference3DFromLocalID, 30, S_OK, "null"},  // only an instance names it
      {&ZEMKovexParser::GetReference3DFromLocalID, 31, E_FAIL, "null"},
      {&ZEMKovexParser::GetReferenceRepFromLocalID, 7, S_OK, "Shape"},
      {&ZEMKovexParser::GetReferenceRepFromLocalID, 5, E_FAIL, "null"},
  };
  for (const Case& c : cases) {
    // Starts from a real element, Assembly, so that the expected "null" proves that the lookup
    // resets the pointer even when it fails.
    ZEMLightXmlElementItf* element = Reference(parser, 5);
    EXPECT_EQ((parser.*c.lookup)(c.id, &element), c.status) << c.id;
    EXPECT_EQ(NameOf(element), c.name) << c.id;
    // A null result pointer is refused for known identifiers too, with E_FAIL and not
    // E_INVALIDARG.
    EXPECT_EQ((parser.*c.lookup)(c.id, nullptr), E_FAIL) << c.id;
  }
}

// Schema 4: bare identifiers are local; a document URN is external for the
// four-argument form, but the two-argument form looks its identifier up here.
TEST(StructureLookups, InstanceReferencesFromSchema4) {
  ZEMKovexParser parser;
  Open(parser, Document("4.2", kStructure4));
  ZEMLightXmlElementItf* reference = nullptr;
  // File and identifier start with values that no lookup returns, so the reset to an empty name
  // and -1 for a local reference can be seen.
  ZEMUnicodeString file("old");
  int id = 77;

  EXPECT_EQ(parser.GetReference3DFromInstance3D(9, &reference), S_OK);
  EXPECT_EQ(NameOf(reference), "Part");
  EXPECT_EQ(parser.GetReference3DFromInstance3D(9, &reference, file, id), S_OK);
  EXPECT_EQ(NameOf(reference), "Part");
  EXPECT_EQ(file, "");
  EXPECT_EQ(id, -1);

  // The URN is split at the hash sign: Bolt.kovex#12 gives the file Bolt.kovex and the identifier
  // 12. The element stays null although this document has a reference 12 of its own.
  EXPECT_EQ(parser.GetReference3DFromInstance3D(3, &reference, file, id), S_OK);
  EXPECT_EQ(reference, nullptr);
  EXPECT_EQ(file, "Bolt.kovex");
  EXPECT_EQ(id, 12);
  // This form has no parameter to report a file, so 12 is looked up here and finds an unrelated
  // local reference. Callers that must tell the two apart need the four-argument form.
  EXPECT_EQ(parser.GetReference3DFromInstance3D(3, &reference), S_OK);
  EXPECT_EQ(NameOf(reference), "LocalTwelve");

  // No IsInstanceOf child: found nothing, successfully.
  reference = Reference(parser, 5);
  // The pointer was set to Assembly just before, so the null afterwards was written by the call.
  // S_OK alone does not mean that an element was found.
  EXPECT_EQ(parser.GetReference3DFromInstance3D(20, &reference), S_OK);
  EXPECT_EQ(reference, nullptr);
  EXPECT_EQ(parser.GetReference3DFromInstance3D(20, &reference, file, id), S_OK);
  EXPECT_EQ(reference, nullptr);

  // The InstanceRep's file is not consulted from schema 4 on.
  ZEMLightXmlElementItf* rep = nullptr;
  ZEMLightXmlElementItf* instanceRep = nullptr;
  ASSERT_EQ(parser.GetInstanceRepFromLocalID(4, &instanceRep), S_OK);
  EXPECT_EQ(parser.GetReferenceRepFromInstanceRep(instanceRep, &rep, file, id), S_OK);
  EXPECT_EQ(NameOf(rep), "Shape");
  // InstanceRep 14 names Other.kovex#8, yet only the 8 is used: the local ReferenceRep 8 comes
  // back, and file and identifier read as for a local reference.
  ASSERT_EQ(parser.GetInstanceRepFromLocalID(14, &instanceRep), S_OK);
  EXPECT_EQ(parser.GetReferenceRepFromInstanceRep(instanceRep, &rep, file, id), S_OK);
  EXPECT_EQ(NameOf(rep), "Bare");
  EXPECT_EQ(file, "");
  EXPECT_EQ(id, -1);
}

// Failures of the instance operations: arguments, unknown instances, missing children and references.
TEST(StructureLookups, InstanceReferenceFailures) {
  ZEMKovexParser parser;
  Open(parser, Document("4.2", kStructure4));
  ZEMLightXmlElementItf* reference = nullptr;
  ZEMUnicodeString file;
  int id = 0;
  // These operations answer a null result pointer with E_INVALIDARG, unlike the lookups by
  // identifier, which use E_FAIL.
  EXPECT_EQ(parser.GetReference3DFromInstance3D(9, nullptr), E_INVALIDARG);
  EXPECT_EQ(parser.GetReference3DFromInstance3D(9, nullptr, file, id), E_INVALIDARG);
  // Instance 22 has no children at all and fails, while instance 20 of the previous test has
  // children but no IsInstanceOf and succeeds with null. Instance 21 points to 31, which has no
  // entry.
  for (int instanceId : {99, 22, 21, 4}) {  // unknown, childless, unknown reference, not an Instance3D
    EXPECT_EQ(parser.GetReference3DFromInstance3D(instanceId, &reference), E_FAIL) << instanceId;
    EXPECT_EQ(parser.GetReference3DFromInstance3D(instanceId, &reference, file, id), E_FAIL) << instanceId;
  }

  ZEMLightXmlElementItf* rep = nullptr;
  // The InstanceRep elements stand outside the opened document. The operation reads the children
  // of the element it is given and uses the parser only to resolve the number, so 55 fails for
  // want of a ReferenceRep with that identifier.
  auto childless = ZEMParseTestXml("<InstanceRep id='40'/>");
  auto unknown = ZEMParseTestXml("<InstanceRep id='41'><IsInstanceOf>55</IsInstanceOf></InstanceRep>");
  // The null child comes before a valid reference to 7, so E_FAIL shows that the walk ends there
  // and does not skip ahead.
  std::unique_ptr<ZEMLightXmlElementItf> broken(
      ZEMParseNullChildXml("<InstanceRep id='42'><NullChild/><IsInstanceOf>7</IsInstanceOf></InstanceRep>"));
  EXPECT_EQ(parser.GetReferenceRepFromInstanceRep(nullptr, &rep, file, id), E_INVALIDARG);
  EXPECT_EQ(parser.GetReferenceRepFromInstanceRep(childless.get(), nullptr, file, id), E_INVALIDARG);
  EXPECT_EQ(parser.GetReferenceRepFromInstanceRep(childless.get(), &rep, file, id), E_FAIL);
  EXPECT_EQ(parser.GetReferenceRepFromInstanceRep(unknown.get(), &rep, file, id), E_FAIL);
  EXPECT_EQ(parser.GetReferenceRepFromInstanceRep(broken.get(), &rep, file, id), E_FAIL);
}

// Schema below 4: URNs with scope "loc" are local; other scopes name files,
// with a backslash in front for representations.
TEST(StructureLookups, InstanceReferencesFromSchema3) {
  ZEMKovexParser parser;
  Open(parser, Document("3.1", R"(<ProductStructure root="5">
    <Reference3D id="5" name="Assembly"/><Reference3D id="6" name="Part"/><Reference3D id="12" name="LocalTwelve"/>
    <ReferenceRep id="7" name="Shape"/>
    <Instance3D id="9"><IsAggregatedBy>5</IsAggregatedBy><IsInstanceOf>urn:KOVEX:Reference:loc:6</IsInstanceOf></Instance3D>
    <Instance3D id="3"><IsAggregatedBy>5</IsAggregatedBy><IsInstanceOf>urn:KOVEX:Reference:ext:Bolt.kovex#12</IsInstanceOf></Instance3D>
    <InstanceRep id="4" name="local"><IsAggregatedBy>6</IsAggregatedBy><IsInstanceOf>urn:KOVEX:Representation:loc:7</IsInstanceOf></InstanceRep>
    <InstanceRep id="10" name="doc"><IsAggregatedBy>6</IsAggregatedBy><IsInstanceOf>urn:KOVEX:Representation:ext:Other.kovex#7</IsInstanceOf></InstanceRep>
    <InstanceRep id="11" name="file"><IsAggregatedBy>6</IsAggregatedBy><IsInstanceOf>urn:KOVEX:Representation:ext:shape.kvrep</IsInstanceOf></InstanceRep>
  </ProductStructure>)"));
  ZEMLightXmlElementItf* element = nullptr;
  ZEMUnicodeString file;
  int id = 0;
  // The scope loc makes the trailing 6 an identifier of this document, as a bare 6 would be from
  // schema 4 on.
  EXPECT_EQ(parser.GetReference3DFromInstance3D(9, &element, file, id), S_OK);
  EXPECT_EQ(NameOf(element), "Part");
  EXPECT_EQ(parser.GetReference3DFromInstance3D(3, &element, file, id), S_OK);
  EXPECT_EQ(element, nullptr);
  EXPECT_EQ(file, "Bolt.kovex");
  EXPECT_EQ(id, 12);
  // As from schema 4 on, the two-argument form drops the file and looks up 12 in this document.
  EXPECT_EQ(parser.GetReference3DFromInstance3D(3, &element), S_OK);
  EXPECT_EQ(NameOf(element), "LocalTwelve");

  struct Case {
    int instanceRep;
    const char* rep;
    const char* file;
    int id;
  };
  // A local reference reports -1, a file without a hash sign reports 0, so the two can be told
  // apart by the identifier. InstanceRep 10 names identifier 7 of another file and must not return
  // the local Shape, which also has 7.
  const Case cases[] = {{4, "Shape", "", -1}, {10, "null", "\\Other.kovex", 7}, {11, "null", "\\shape.kvrep", 0}};
  for (const Case& c : cases) {
    ZEMLightXmlElementItf* instanceRep = nullptr;
    ASSERT_EQ(parser.GetInstanceRepFromLocalID(c.instanceRep, &instanceRep), S_OK);
    // Element, file and identifier are carried over from call to call, starting with LocalTwelve,
    // Bolt.kovex and 12, so each call has to overwrite all three.
    EXPECT_EQ(parser.GetReferenceRepFromInstanceRep(instanceRep, &element, file, id), S_OK) << c.instanceRep;
    EXPECT_EQ(NameOf(element), c.rep) << c.instanceRep;
    EXPECT_EQ(file, c.file) << c.instanceRep;
    EXPECT_EQ(id, c.id) << c.instanceRep;
  }
}

// Tables dropped at opening because they stayed empty hold no entry.
TEST(StructureLookups, DroppedTablesHoldNothing) {
  ZEMKovexParser parser;
  Open(parser, Document("4.2", R"(<ProductStructure root="1"><Reference3D id="1" name="Only"/></ProductStructure>)"));
  // The document has one Reference3D and nothing else, so only that table survives the opening.
  ASSERT_EQ(Peer(parser).Instance3DTable(), nullptr);
  ZEMLightXmlElementItf* element = nullptr;
  EXPECT_EQ(parser.GetInstance3DFromLocalID(1, &element), E_FAIL);
  EXPECT_EQ(parser.GetInstanceRepFromLocalID(1, &element), E_FAIL);
  EXPECT_EQ(parser.GetReferenceRepFromLocalID(1, &element), E_FAIL);
  EXPECT_EQ(parser.GetReference3DFromInstance3D(1, &element), E_FAIL);
  EXPECT_EQ(parser.GetSpecificExtensionNode(1, &element), E_FAIL);
  // Without a representation set the lookup fails. A set that is there but has no match gives
  // S_FALSE instead.
  EXPECT_EQ(parser.GetRepresentationNode(1, &element), E_FAIL);

  // A reference without instances is a success for both list operations, even with the instance
  // tables gone. They differ in the placeholder: the first empties the list, the second only
  // appends and so leaves it in place.
  ZEMRawCollPV list;
  list.Append(nullptr);
  EXPECT_EQ(parser.GetInstancesFromReference3D(1, &list), S_OK);
  EXPECT_EQ(list.Size(), 0);
  list.Append(nullptr);
  EXPECT_EQ(parser.GetRepInstancesFromReference3D(Reference(parser, 1), &list), S_OK);
  EXPECT_EQ(list.Size(), 1);
}

// Formats owned by a ReferenceRep, in document order, appended to the caller's list.
TEST(StructureLookups, RepFormatsOfAReferenceRep) {
  ZEMKovexParser parser;
  Open(parser, Document("4.2", kStructure4));
  ZEMLightXmlElementItf* shape = nullptr;
  ZEMLightXmlElementItf* bare = nullptr;
  ASSERT_EQ(parser.GetReferenceRepFromLocalID(7, &shape), S_OK);
  ASSERT_EQ(parser.GetReferenceRepFromLocalID(8, &bare), S_OK);
  ZEMRawCollPV formats;
  EXPECT_EQ(parser.GetRepFormatsFromRepReference(shape, &formats), S_OK);
  // Formats f1 and f4 name owner 7. The owner "seven" of f3 is no number and matches neither
  // ReferenceRep.
  EXPECT_EQ(Names(formats), (std::vector<std::string>{"f1", "f4"}));
  EXPECT_EQ(parser.GetRepFormatsFromRepReference(bare, &formats), S_OK);
  // The list still holds the formats of the first call, and f2 is added behind them. Callers that
  // reuse a list must empty it themselves.
  EXPECT_EQ(Names(formats), (std::vector<std::string>{"f1", "f4", "f2"}));
  // An element with formats of its own is not required: identifier 60 owns none, which is a
  // success that adds nothing.
  auto unowned = ZEMParseTestXml("<ReferenceRep id='60'/>");
  EXPECT_EQ(parser.GetRepFormatsFromRepReference(unowned.get(), &formats), S_OK);
  EXPECT_EQ(formats.Size(), 3);
  EXPECT_EQ(parser.GetRepFormatsFromRepReference(nullptr, &formats), E_INVALIDARG);
  EXPECT_EQ(parser.GetRepFormatsFromRepReference(shape, nullptr), E_INVALIDARG);

  // A null entry in the list ends the walk: formats before it come, then E_FAIL.
  auto& list = const_cast<ZEMRawCollPV&>(Peer(parser).RepFormatList());
  list.Append(nullptr);
  list.Append(list[1]);
  // Needed because results are appended; otherwise the three names found earlier would still be in
  // the list.
  formats.RemoveAll();
  EXPECT_EQ(parser.GetRepFormatsFromRepReference(shape, &formats), E_FAIL);
  EXPECT_EQ(Names(formats), (std::vector<std::string>{"f1", "f4"}));
}

// The first child of the representation set with the identifier, read as a 32-bit value.
TEST(StructureLookups, RepresentationNodeByIdentifier) {
  ZEMKovexParser parser;
  Open(parser, Document("4.2", kStructure4, kSections));
  ZEMLightXmlElementItf* representation = nullptr;
  EXPECT_EQ(parser.GetRepresentationNode(7, &representation), S_OK);
  // Both g1 and g2 have identifier 7, and the first in document order wins.
  EXPECT_EQ(NameOf(representation), "g1");
  // The attribute is -1, whose 32-bit pattern is all ones, the same as the unsigned 0xFFFFFFFF
  // asked for here.
  EXPECT_EQ(parser.GetRepresentationNode(0xFFFFFFFFu, &representation), S_OK);
  EXPECT_EQ(NameOf(representation), "g3");
  // S_FALSE counts as success for the SUCCEEDED macro, so a caller has to compare with S_OK before
  // using the pointer.
  EXPECT_EQ(parser.GetRepresentationNode(0, &representation), S_FALSE);  // "x" is no number
  EXPECT_EQ(parser.GetRepresentationNode(8, &representation), S_FALSE);
  // A lookup without a match leaves the pointer alone, so it still shows g3 from the earlier call.
  EXPECT_EQ(NameOf(representation), "g3");
  EXPECT_EQ(parser.GetRepresentationNode(7, nullptr), E_FAIL);

  ZEMKovexParser empty;
  Open(empty, Document("4.2", kStructure4, "<GeometricRepresentationSet/>"));
  EXPECT_EQ(empty.GetRepresentationNode(7, &representation), S_FALSE);

  // A null child fails the lookups that would have to walk past it.
  ZEMKovexParser broken;
  ASSERT_EQ(broken.InitParsing(ZEMParseNullChildXml(Document(
                "4.2", kStructure4,
                "<GeometricRepresentationSet><R id='1' name='one'/><NullChild/><R id='2'/></GeometricRepresentationSet>"))),
            S_OK);
  // Identifier 1 stands before the null child and is found, since the walk ends at the first
  // match. Identifier 2 stands behind it and cannot be reached.
  EXPECT_EQ(broken.GetRepresentationNode(1, &representation), S_OK);
  EXPECT_EQ(NameOf(representation), "one");
  EXPECT_EQ(broken.GetRepresentationNode(2, &representation), E_FAIL);
}

// Specific extensions by identifier; 0 is refused.
TEST(StructureLookups, SpecificExtensionNodeByIdentifier) {
  ZEMKovexParser parser;
  Open(parser, Document("4.2", kStructure4, kSections));
  ZEMLightXmlElementItf* extension = nullptr;
  EXPECT_EQ(parser.GetSpecificExtensionNode(2, &extension), S_OK);
  EXPECT_EQ(NameOf(extension), "e2");
  // An unknown identifier is E_FAIL here, not S_FALSE as for representations. The pointer keeps
  // its old element, whereas the structure lookups set it to null.
  EXPECT_EQ(parser.GetSpecificExtensionNode(5, &extension), E_FAIL);
  EXPECT_EQ(NameOf(extension), "e2");
  EXPECT_EQ(parser.GetSpecificExtensionNode(0, &extension), E_FAIL);
  EXPECT_EQ(parser.GetSpecificExtensionNode(2, nullptr), E_FAIL);
}

// The associatedFile attribute as it stands, empty when absent.
TEST(StructureLookups, RepresentationUrn) {
  // The parser is never opened: the operation needs nothing but the element it is given.
  ZEMKovexParser parser;
  auto withUrn = ZEMParseTestXml("<ReferenceRep associatedFile='urn:KOVEX:shape.kovex#3'/>");
  auto without = ZEMParseTestXml("<ReferenceRep/>");
  ZEMUnicodeString urn("old");
  // The text comes back whole, with prefix and hash part, and is not split into file and
  // identifier.
  EXPECT_EQ(parser.GetRepresentationUrn(withUrn.get(), urn), S_OK);
  EXPECT_EQ(urn, "urn:KOVEX:shape.kovex#3");
  EXPECT_EQ(parser.GetRepresentationUrn(without.get(), urn), S_OK);
  EXPECT_EQ(urn, "");
  EXPECT_EQ(parser.GetRepresentationUrn(nullptr, urn), E_INVALIDARG);
}

// Exactly three delegation children succeed, repeated tags counting again.
TEST(StructureLookups, RepresentationDelegationCountsItsChildren) {
  ZEMKovexParser parser;
  struct Case {
    const char* xml;
    HRESULT status;
    const char* discipline;
    const char* usage;
    const char* nature;
  };
  // Only the number of matching children counts, not which ones. The second case has two
  // disciplines and one usage, which makes three and succeeds with the nature untouched; the third
  // has all kinds but four children and fails. The element x is not counted.
  const Case cases[] = {
      {"<R><V_discipline>D</V_discipline><x/><V_usage>U</V_usage><V_nature>N</V_nature></R>", S_OK, "D", "U", "N"},
      {"<R><V_discipline>D1</V_discipline><V_usage>U</V_usage><V_discipline>D2</V_discipline></R>", S_OK, "D2", "U",
       "old"},
      {"<R><V_discipline>D</V_discipline><V_usage>U</V_usage><V_nature>N</V_nature><V_usage>U2</V_usage></R>", E_FAIL,
       "D", "U2", "N"},
      {"<R><V_usage>U</V_usage></R>", E_FAIL, "old", "U", "old"},
      {"<R/>", E_FAIL, "old", "old", "old"},
  };
  for (const Case& c : cases) {
    auto element = ZEMParseTestXml(c.xml);
    // Each text is written as its child is met, so a failed call can leave some of them changed.
    // The starting value shows which ones were written.
    ZEMUnicodeString discipline("old"), usage("old"), nature("old");
    EXPECT_EQ(parser.GetRepresentationDelegation(element.get(), discipline, usage, nature), c.status) << c.xml;
    EXPECT_EQ(discipline, c.discipline) << c.xml;
    EXPECT_EQ(usage, c.usage) << c.xml;
    EXPECT_EQ(nature, c.nature) << c.xml;
  }
  ZEMUnicodeString a, b, c;
  // The null child follows three matching ones, a count that would succeed by itself, so the
  // failure comes from the null child alone.
  std::unique_ptr<ZEMLightXmlElementItf> broken(ZEMParseNullChildXml(
      "<R><V_discipline>D</V_discipline><V_usage>U</V_usage><V_nature>N</V_nature><NullChild/></R>"));
  EXPECT_EQ(parser.GetRepresentationDelegation(broken.get(), a, b, c), E_FAIL);
  EXPECT_EQ(parser.GetRepresentationDelegation(nullptr, a, b, c), E_INVALIDARG);
}
