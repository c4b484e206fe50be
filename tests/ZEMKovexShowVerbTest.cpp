// The show verb of the kovex tool: everything known about one entity, on the
// sample and on an archive with user-defined attributes and declared types.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ZEMToolRun.h"

namespace {

using Json = nlohmann::json;

// Asks the tool for one entity by id and checks the JSON against the links and properties that
// entity should have. Most checks go through Show, which runs the verb and parses its output; the
// plain text and the unknown id call the tool directly. The sample supplies a gearbox with a shaft
// placed twice, while the attribute test writes its own archive to control which types are
// declared.
class KovexShowVerbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZEMToolAvailable() || ZEMToolSample().empty()) GTEST_SKIP() << "built without the kovex tool or the sample";
  }

  // The archive goes into the command line as it stands, so a caller must pass it already quoted.
  Json Show(const std::string& archive, int id) {
    ZEMToolRun run = ZEMRunTool(_Folder, "show " + archive + " " + std::to_string(id) + " --json");
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // After a failed run there may be no JSON to parse. The empty object lets the caller's own
    // checks fail instead.
    return run.exitStatus == 0 ? Json::parse(run.out) : Json::object();
  }

  ZEMTestFolder _Folder;
};

// Builds the short id and name form that the report uses for links. Comparison covers the whole
// object, so a further key in a link would fail.
Json Entity(int id, const char* name) { return {{"id", id}, {"name", name}}; }

}  // namespace

// A reference: its names, the instances it aggregates, its reps, who instantiates it, its colours.
TEST_F(KovexShowVerbTest, References) {
  Json root = Show(ZEMToolSample(), 1);
  EXPECT_EQ(root["kind"], "Reference3D");
  EXPECT_EQ(root["name"], "Gearbox");
  EXPECT_EQ(root["names"]["name"], "Gearbox");
  EXPECT_EQ(root["names"]["description"], "Root assembly of the sample");
  // Indexing a non-const Json with an absent key also gives null, so this holds for a null version
  // and for one left out.
  EXPECT_TRUE(root["names"]["version"].is_null());
  ASSERT_EQ(root["instances"].size(), 3u);
  EXPECT_EQ(root["instances"][1]["id"], 5);
  EXPECT_EQ(root["instances"][1]["instanceOf"], Entity(3, "Shaft"));
  // The root is instantiated by nothing, and the report must say so with an empty array rather
  // than null.
  EXPECT_EQ(root["instancedBy"], Json::array());
  EXPECT_TRUE(root["graphicProperties"].is_null());

  Json shaft = Show(ZEMToolSample(), 3);
  // Array comparison includes order: instance 5 comes before 6.
  EXPECT_EQ(shaft["instancedBy"], Json::array({Entity(5, "Shaft.1"), Entity(6, "Shaft.2")}));
  ASSERT_EQ(shaft["repInstances"].size(), 2u);
  EXPECT_EQ(shaft["repInstances"][0]["instanceOf"], Entity(8, "ShaftMesh"));
  // 0.8 has no exact binary form, so equality requires that the reported number parses to the same
  // double as the literal.
  EXPECT_EQ(shaft["graphicProperties"]["color"]["blue"], 0.8);
  EXPECT_EQ(shaft["graphicProperties"]["line"]["type"], "dashed");
}

// An instance: what it instantiates, its placement, its own graphic properties.
TEST_F(KovexShowVerbTest, Instances) {
  Json instance = Show(ZEMToolSample(), 6);
  EXPECT_EQ(instance["kind"], "Instance3D");
  EXPECT_EQ(instance["instanceOf"], Entity(3, "Shaft"));
  // Nine rotation values come first, here the identity, then the translation 0, 0, -20.
  EXPECT_EQ(instance["matrix"], Json::array({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -20}));
  // This instance sets alpha alone; the whole-object comparison proves that no red, green or blue
  // is filled in.
  EXPECT_EQ(instance["graphicProperties"]["color"], Json({{"alpha", 0.5}}));
  EXPECT_EQ(instance["graphicProperties"]["selectable"], false);

  Json instanceRep = Show(ZEMToolSample(), 10);
  EXPECT_EQ(instanceRep["kind"], "InstanceRep");
  EXPECT_EQ(instanceRep["instanceOf"], Entity(7, "HousingMesh"));
}

// A ReferenceRep: its format, file, representation bytes, and the InstanceReps of it.
TEST_F(KovexShowVerbTest, ReferenceReps) {
  Json housing = Show(ZEMToolSample(), 7);
  EXPECT_EQ(housing["kind"], "ReferenceRep");
  EXPECT_EQ(housing["format"], "Tessellated");
  EXPECT_EQ(housing["associatedFile"], "urn:KOVEX:HousingMesh.xml");
  EXPECT_EQ(housing["representation"]["docType"], "REP_DOC_TYPE_TG1");
  EXPECT_GT(housing["representation"]["size"].get<int>(), 24);
  EXPECT_EQ(housing["instancedBy"], Json::array({Entity(10, "HousingMesh.1")}));

  Json tolerances = Show(ZEMToolSample(), 9);
  EXPECT_EQ(tolerances["representation"]["status"]["code"], "0x80004005");
  // contains tells an absent key from a null one, which indexing would not.
  EXPECT_FALSE(tolerances["representation"].contains("size"));
}

// User-defined attributes with their declared types; when some lack one, no type is guessed.
TEST_F(KovexShowVerbTest, UserDefinedAttributes) {
  // Declares types for Weight and Supplier but not for Colour, which the second reference uses.
  const char* schema =
      "<xs:schema xmlns:xs='urn:xs'><xs:complexType><xs:sequence><a><b>"
      "<xs:element name='Weight' type='xs:double'/><xs:element name='Supplier' type='xs:string'/>"
      "</b></a></xs:sequence></xs:complexType></xs:schema>";
  std::string document =
      "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header>"
      "<ProductStructure root='1' xmlns:usr='urn:u'>"
      "<Reference3D id='1' name='Pump'><V_Name>Pump</V_Name><V_version>B</V_version>"
      "<PLM_ExternalID>P-100</PLM_ExternalID><usr:Weight>12.5</usr:Weight><usr:Supplier>Acme</usr:Supplier>"
      "</Reference3D>"
      "<Reference3D id='2' name='Seal'><usr:Weight>0.1</usr:Weight><usr:Colour>black</usr:Colour></Reference3D>"
      "</ProductStructure></Model_KOVEX>";
  std::string archive =
      ZEMShellQuote(ZEMWriteToolArchive(_Folder, "pump.kovex", document, {ZEMToolEntry("types.xsd", schema)}));

  Json pump = Show(archive, 1);
  EXPECT_EQ(pump["names"]["version"], "B");
  EXPECT_EQ(pump["names"]["externalId"], "P-100");
  // Values stay strings even when the declared type is double, so 12.5 is compared as text.
  EXPECT_EQ(pump["attributes"], Json::array({{{"name", "Weight"}, {"type", "double"}, {"value", "12.5"}},
                                             {{"name", "Supplier"}, {"type", "string"}, {"value", "Acme"}}}));
  Json seal = Show(archive, 2);
  ASSERT_EQ(seal["attributes"].size(), 2u);
  // Seal has two attributes, Weight and Colour, but one declared type, double. Even Weight is then
  // reported without a type, and the found types are listed apart in declaredTypes.
  EXPECT_TRUE(seal["attributes"][0]["type"].is_null());
  EXPECT_EQ(seal["attributes"][1]["value"], "black");
  EXPECT_EQ(seal["declaredTypes"], Json::array({"double"}));
}

// The plain report starts with the kind, name and id; an unknown id is one error line.
TEST_F(KovexShowVerbTest, TextAndUnknownIds) {
  ZEMToolRun text = ZEMRunTool(_Folder, "show " + ZEMToolSample() + " 3");
  ASSERT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_EQ(text.out.rfind("Reference3D Shaft [3]\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("  Shaft.2 [6]\n"), std::string::npos) << text.out;

  ZEMToolRun unknown = ZEMRunTool(_Folder, "show " + ZEMToolSample() + " 99");
  EXPECT_EQ(unknown.exitStatus, 1);
  // An error must leave the standard output empty, so a caller never receives half a report.
  EXPECT_EQ(unknown.out, "");
  // The text before the colon is left unchecked, while the closing line break is part of the
  // match.
  EXPECT_NE(unknown.err.find(": entity 99 failed: not found: no Reference3D, Instance3D, ReferenceRep or InstanceRep "
                             "has that id\n"), std::string::npos) << unknown.err;
}
