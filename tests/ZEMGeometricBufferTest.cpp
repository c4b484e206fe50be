// The bytes of geometric representations: document types, Base64 data and
// XML children below schema 4, archive entries from 4 on, the conversion to
// Lumo read back by the shipped reader, and the writer's adhesion switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ZEMKovexOpenedDocument.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexRepresentationPeer.h"
#include "ZEMKovexSettingCtrl.h"
#include "ZEMKovexTestEnvironment.h"
#include "ZEMReadLumo.h"
#include "ZEMTestXml.h"
#include "ZEMWriteLumo.h"

namespace {

using Peer = ZEMKovexRepresentationPeer;
// Written as a number, so the test also holds the value itself; it equals ZEM_E_NULL_ARGUMENT.
constexpr HRESULT kNullArgument = static_cast<HRESULT>(0x80000001);
// Positive, hence a success code: a caller testing with FAILED would miss that no block came back.
constexpr HRESULT kNoDocumentType = 24;

// A 2 x 3 PNG as far as its header goes: what the image reader looks at.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x03\x08\x06\0\0\0", 29);

// Four corners and two triangles that share the diagonal from 0 to 2. ExpectSquare compares
// against these same numbers, so the two must change together.
const char* const kSquare =
    "<Mesh><Positions count=\"4\">0 0 0  1 0 0  1 1 0  0 1 0</Positions>"
    "<Face><Triangles count=\"2\">0 1 2  0 2 3</Triangles></Face></Mesh>";

// The name comes back as the name of the Lumo node, which lets a test tell which of several
// children was converted. The colour and specular value are checked in the round trip.
std::string BasicXml(const char* name) {
  return std::string("<AssociatedXML name=\"") + name +
         "\"><MaterialApplication xsi:type=\"MaterialApplicationType\"><MaterialId>1</MaterialId>"
         "<Material xsi:type=\"BasicMaterialType\" name=\"steel\" specular=\"0.5\">"
         "<Color red=\"1\" green=\"0\" blue=\"0\"/></Material></MaterialApplication>" +
         kSquare + "</AssociatedXML>";
}

// The texture is given by file name, so a conversion needs the Wood.png that Open puts beside the
// document.
std::string TextureXml() {
  return std::string(
             "<AssociatedXML><MaterialApplication xsi:type=\"TextureMaterialApplicationType\" "
             "mappingType=\"EnvironmentMapping\"><Material xsi:type=\"TextureMaterialType\" name=\"oak\" "
             "texture=\"Wood.png\"/></MaterialApplication>") +
         kSquare + "</AssociatedXML>";
}

// Attributes and children are inserted as they stand and must already be well-formed XML.
std::string Representation(int id, const std::string& attributes, const std::string& children) {
  return "<Representation id=\"" + std::to_string(id) + "\" " + attributes + ">" + children + "</Representation>";
}

// ReferenceReps 10 to 18 point to representations 100 to 108, and 21 to 109. The rest are special:
// 19 has no valid reference, 20 leads into Other.kovex, and 22 shares representation 100 but
// claims another format. Representation 0 exists for 19 to fall back on.
std::string Schema3Document() {
  const char* tg1 = "format=\"Tessellated\" version=\"1.0\"";
  return std::string("<Kovex><Header><SchemaVersion>3.0</SchemaVersion></Header><ProductStructure root=\"1\">") +
         "<Reference3D id=\"1\" name=\"root\"/>"
         "<ReferenceRep id=\"10\" associatedFile=\"urn:KOVEX:Representation:loc:100\"/>"
         "<ReferenceRep id=\"11\" associatedFile=\"urn:KOVEX:Representation:loc:101\"/>"
         "<ReferenceRep id=\"12\" associatedFile=\"urn:KOVEX:Representation:loc:102\"/>"
         "<ReferenceRep id=\"13\" associatedFile=\"urn:KOVEX:Representation:loc:103\"/>"
         "<ReferenceRep id=\"14\" associatedFile=\"urn:KOVEX:Representation:loc:104\"/>"
         "<ReferenceRep id=\"15\" associatedFile=\"urn:KOVEX:Representation:loc:105\"/>"
         "<ReferenceRep id=\"16\" associatedFile=\"urn:KOVEX:Representation:loc:106\"/>"
         "<ReferenceRep id=\"17\" associatedFile=\"urn:KOVEX:Representation:loc:107\"/>"
         "<ReferenceRep id=\"18\" associatedFile=\"urn:KOVEX:Representation:loc:108\"/>"
         "<ReferenceRep id=\"19\" associatedFile=\"not a urn\"/>"
         "<ReferenceRep id=\"20\" associatedFile=\"urn:KOVEX:Representation:ext:Other.kovex#3\"/>"
         "<ReferenceRep id=\"21\" associatedFile=\"urn:KOVEX:Representation:loc:109\"/>"
         "<ReferenceRep id=\"22\" format=\"Exact\" version=\"1.0\" associatedFile=\"urn:KOVEX:Representation:loc:100\"/>"
         "</ProductStructure><GeometricRepresentationSet>" +
         Representation(100, tg1, "<AssociatedData>AAECAw==</AssociatedData>") +
         Representation(101, tg1, "<AssociatedData></AssociatedData>") +
         Representation(102, "format=\"Other\" version=\"1.0\"", "<AssociatedData>AAECAw==</AssociatedData>") +
         Representation(103, tg1, "<Note/>") +
         Representation(104, "format=\"UVR\" version=\"0.0\"", "<AssociatedData>AQ==</AssociatedData>") +
         Representation(105, tg1, BasicXml("one")) +
         Representation(106, tg1, BasicXml("first") + BasicXml("second") + "<AssociatedData>BQY=</AssociatedData>") +
         Representation(107, tg1, TextureXml()) +
         Representation(108, tg1, "<AssociatedData>@@@</AssociatedData>") +
         Representation(0, "format=\"Exact\" version=\"1.1\"", "<AssociatedData>Bw==</AssociatedData>") +
         Representation(109, tg1, BasicXml("first") + BasicXml("second")) +
         "</GeometricRepresentationSet></Kovex>";
}

// Its version 2.1 gives TG2, a type that no representation in the main document has, so a result
// of that type must have come from here.
const char* const kOther = R"(<Kovex><Header><SchemaVersion>3.0</SchemaVersion></Header>
  <ProductStructure root="1"><Reference3D id="1" name="other"/></ProductStructure>
  <GeometricRepresentationSet>
    <Representation id="3" format="Tessellated" version="2.1"><AssociatedData>CQk=</AssociatedData></Representation>
  </GeometricRepresentationSet></Kovex>)";

// References name entries directly instead of representations. Mesh.xml and Data.bin are each used
// under several formats, so differing results come from the type, not the bytes. 33 has no file of
// its own and gets one from the Format element that names it as owner.
std::string Schema4Document() {
  return R"(<Kovex><Header><SchemaVersion>4.0</SchemaVersion></Header><ProductStructure root="1">
  <Reference3D id="1" name="root"/>
  <ReferenceRep id="30" format="Tessellated" version="1.0" associatedFile="urn:KOVEX:Mesh.xml"/>
  <ReferenceRep id="31" format="Exact" version="1.1" associatedFile="urn:KOVEX:Data.bin"/>
  <ReferenceRep id="32" format="Tessellated" version="2.3" associatedFile="urn:KOVEX:Data.bin"/>
  <ReferenceRep id="33" format="Tessellated" version="2.3"/>
  <ReferenceRep id="34" format="Tessellated" version="1.0" associatedFile="urn:KOVEX:Missing.xml"/>
  <ReferenceRep id="35" format="Tessellated" version="2.0" associatedFile="urn:KOVEX:Mesh.xml"/>
  <ReferenceRep id="36" format="Tessellated" version="1.0" associatedFile="urn:KOVEX:Data.bin"/>
  <Format xsi:type="RepFormatType" owner="33" associatedFile="urn:KOVEX:Data.bin"/>
</ProductStructure></Kovex>)";
}

// The length is needed because the first byte is zero; without it the string would end there and
// be empty. The space also ends the last hexadecimal escape.
const std::string kData("\x00\x01\xfe\xff raw", 8);

// The block of one call, freed with free at the end of the scope.
struct Buffer {
  char* bytes = nullptr;
  unsigned int length = 0;
  ~Buffer() { std::free(bytes); }
  // A null block reads as "null", which keeps it apart from a block of length 0. The explicit
  // length keeps zero bytes in the text.
  std::string Text() const { return bytes ? std::string(bytes, length) : "null"; }
  // Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
  // returns a scene. After a failed read the caller gets whatever the reader left in it.
  ZEMLumoScene Scene() const {
    ZEMLumoScene scene;
    EXPECT_EQ(ZEMReadLumo(bytes, length, scene), S_OK);
    return scene;
  }
};

// Puts the export setting and the writer's switch back at the end of a test.
struct AdhesionState {
  // Read at construction, so the object must be created before a test changes the switch.
  int savedSwitch = ZEMGetLUMOAdhesionActivated();
  // Each call fetches the setting controller and releases it again, so no reference outlives the
  // change.
  void Settings(int adhesion) {
    ZEMIKovexExportSettingAtt* settings = GetZEMKovexSettingCtrl();
    settings->SetLumoAdhesion(adhesion);
    settings->Release();
  }
  // Being a destructor, this also runs when an ASSERT ends the test early. The setting goes to 0,
  // the switch to the value it had at construction.
  ~AdhesionState() {
    Settings(0);
    ZEMSetLUMOAdhesionActivated(savedSwitch);
  }
};

class GeometricBufferTest : public ZEMKovexOpenedDocumentTest {
 protected:
  // Hides the base class's Open and calls it with one fixed set of companions for both schemas:
  // Other.kovex and Wood.png serve the older document, Mesh.xml and Data.bin the newer one.
  void Open(const std::string& document) {
    ZEMKovexOpenedDocumentTest::Open({{"Main.kovex", document},
                                      {"Other.kovex", kOther},
                                      {"Wood.png", kPng},
                                      {"Mesh.xml", BasicXml("entry")},
                                      {"Data.bin", kData}},
                                     document);
  }
  // The block lands in the Buffer, which frees it. Use a new Buffer for each call: a second result
  // written into the same one would lose the first block.
  HRESULT Get(int id, Buffer& buffer, ZEMUnicodeString& type) {
    return _Parser.GetGeometricRepresentationBuffer(ReferenceRep(id), &buffer.bytes, buffer.length, type);
  }
};

// The sizes are asserted before anything is indexed. A failed ASSERT leaves this function but not
// the test that called it.
void ExpectSquare(const ZEMLumoScene& scene, const char* material) {
  ASSERT_EQ(scene.Nodes.size(), 1u);
  ASSERT_EQ(scene.Nodes[0].Meshes.size(), 1u);
  const ZEMLumoMesh& mesh = scene.Nodes[0].Meshes[0];
  // Exact comparison works for these floats because 0 and 1 have exact representations.
  EXPECT_EQ(mesh.Positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
  ASSERT_EQ(mesh.Faces.size(), 1u);
  EXPECT_EQ(mesh.Faces[0].Triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  ASSERT_EQ(scene.Materials.size(), 1u);
  EXPECT_EQ(scene.Materials[0].Name, material);
  // The face holds an index into the scene's materials, not a material, so 0 means the one just
  // checked.
  EXPECT_EQ(mesh.Faces[0].Material, 0u);
}

}  // namespace

// The two rule-4 variants differ only for UVR majors of 0 and below; a
// version without "." reads both parts from the whole text.
TEST(RepDocTypeTest, TableOfFormatsAndVersions) {
  struct Case {
    const char* format;
    const char* version;
    const char* referenceRep;    // UVR major 1 or 2
    const char* representation;  // UVR major at most 2
  };
  // The highest minor version depends on the major: Exact goes to 1.1, Tessellated to 1.2 and 2.2,
  // UVR to minor 0. The version "1" counts as major 1 and minor 1, which Tessellated accepts.
  // "x.y" has no digits and fares like 0.0, and format names are case-sensitive. An empty result
  // means no type.
  const Case kCases[] = {
      {"Exact", "1.0", "REP_DOC_TYPE_EG1", "REP_DOC_TYPE_EG1"},
      {"Exact", "1.1", "REP_DOC_TYPE_EG1", "REP_DOC_TYPE_EG1"},
      {"Exact", "1.2", "", ""},
      {"Exact", "2.0", "", ""},
      {"Tessellated", "1.2", "REP_DOC_TYPE_TG1", "REP_DOC_TYPE_TG1"},
      {"Tessellated", "1.3", "", ""},
      {"Tessellated", "2.2", "REP_DOC_TYPE_TG2", "REP_DOC_TYPE_TG2"},
      {"Tessellated", "2.3", "", ""},
      {"Tessellated", "3.0", "", ""},
      {"Tessellated", "1", "REP_DOC_TYPE_TG1", "REP_DOC_TYPE_TG1"},
      {"Tessellated", "", "", ""},
      {"UVR", "1.0", "REP_DOC_TYPE_UVR", "REP_DOC_TYPE_UVR"},
      {"UVR", "2.0", "REP_DOC_TYPE_UVR", "REP_DOC_TYPE_UVR"},
      {"UVR", "0.0", "", "REP_DOC_TYPE_UVR"},
      {"UVR", "-1.0", "", "REP_DOC_TYPE_UVR"},
      {"UVR", "3.0", "", ""},
      {"UVR", "1.1", "", ""},
      {"UVR", "x.y", "", "REP_DOC_TYPE_UVR"},
      {"tessellated", "1.0", "", ""},
  };
  for (const Case& c : kCases) {
    auto element = ZEMParseTestXml(std::string("<R format=\"") + c.format + "\" version=\"" + c.version + "\"/>");
    // False picks the variant for a ReferenceRep, true the one for a Representation. UVR 0.0 shows
    // the difference: no type for the first, REP_DOC_TYPE_UVR for the second.
    EXPECT_EQ(Peer::ComputeRepDocType(*element, false).Utf8(), c.referenceRep) << c.format << " " << c.version;
    EXPECT_EQ(Peer::ComputeRepDocType(*element, true).Utf8(), c.representation) << c.format << " " << c.version;
  }
}

// Below schema 4: Base64 data decoded with the representation's type; empty
// data, no data children and unclassified elements store nothing.
TEST_F(GeometricBufferTest, Schema3Base64Data) {
  Open(Schema3Document());
  struct Case {
    int referenceRep;
    HRESULT status;
    std::string bytes;
    const char* type;
  };
  // S_OK does not promise a block: 11 has empty data and 13 no data child, yet both succeed and
  // set the type. 18 sets the type before its data fails to decode. 12 finds no type and leaves
  // the caller's text as it was.
  const Case kCases[] = {
      {10, S_OK, std::string("\0\1\2\3", 4), "REP_DOC_TYPE_TG1"},
      {11, S_OK, "null", "REP_DOC_TYPE_TG1"},
      {12, kNoDocumentType, "null", "caller"},
      {13, S_OK, "null", "REP_DOC_TYPE_TG1"},
      {14, S_OK, "\1", "REP_DOC_TYPE_UVR"},
      {18, E_INVALIDARG, "null", "REP_DOC_TYPE_TG1"},
      {19, S_OK, "\7", "REP_DOC_TYPE_EG1"},            // not a URN: representation 0
      {20, S_OK, "\t\t", "REP_DOC_TYPE_TG2"},          // another document
      {22, S_OK, std::string("\0\1\2\3", 4), "REP_DOC_TYPE_TG1"},  // the representation's type wins
  };
  for (const Case& c : kCases) {
    Buffer buffer;
    // A preset text shows whether the call wrote the type at all.
    ZEMUnicodeString type("caller");
    EXPECT_EQ(Get(c.referenceRep, buffer, type), c.status) << c.referenceRep;
    EXPECT_EQ(buffer.Text(), c.bytes) << c.referenceRep;
    EXPECT_EQ(type, c.type) << c.referenceRep;
  }
  Peer peer(_Parser);
  Buffer buffer;
  ZEMUnicodeString type;
  // No representation has the id 555. Asked for directly by id, that is a failure.
  EXPECT_EQ(peer.GetRepBufferFromId(555, &buffer.bytes, buffer.length, type), E_FAIL);
}

// An XML child is converted to Lumo; the reader gives back the vertices,
// triangles and the material translated below schema 4.
TEST_F(GeometricBufferTest, Schema3XmlRoundTrip) {
  Open(Schema3Document());
  Buffer buffer;
  ZEMUnicodeString type;
  ASSERT_EQ(Get(15, buffer, type), S_OK);
  EXPECT_EQ(type, "REP_DOC_TYPE_TG1");
  ZEMLumoScene scene = buffer.Scene();
  EXPECT_EQ(scene.Setting, 55u);
  ExpectSquare(scene, "steel");
  // The node takes its name from the name attribute of AssociatedXML.
  EXPECT_EQ(scene.Nodes[0].Name, "one");
  EXPECT_FLOAT_EQ(scene.Materials[0].Color[0], 1.0f);
  EXPECT_FLOAT_EQ(scene.Materials[0].Color[1], 0.0f);
  EXPECT_FLOAT_EQ(scene.Materials[0].Specular, 0.5f);

  // A second Buffer, so that the first block keeps its owner until the end of the test.
  Buffer texture;
  ASSERT_EQ(Get(17, texture, type), S_OK);
  scene = texture.Scene();
  ExpectSquare(scene, "oak");
  EXPECT_EQ(scene.Materials[0].TextureName, "Wood.png");
  // The number that stands for the EnvironmentMapping of the XML.
  EXPECT_EQ(scene.Materials[0].MappingType, 3);
  EXPECT_EQ(scene.Materials[0].ImageFormat, 1);
  // Width and height come out of the PNG header, where they are stored as four bytes each, highest
  // first: 0 0 0 2 and 0 0 0 3. The image has no pixel data, so the header has to be enough.
  EXPECT_EQ(scene.Materials[0].ImageWidth, 2u);
  EXPECT_EQ(scene.Materials[0].ImageHeight, 3u);
}

// Later children replace earlier ones and the replaced blocks are released
// (the sanitizer build reports a leak otherwise).
TEST_F(GeometricBufferTest, LaterChildrenReplaceEarlierBlocks) {
  Open(Schema3Document());
  Buffer xmlTwice;
  ZEMUnicodeString type;
  ASSERT_EQ(Get(21, xmlTwice, type), S_OK);
  // Both children are valid meshes, so the name is what shows that the second one won.
  EXPECT_EQ(xmlTwice.Scene().Nodes[0].Name, "second");
  Buffer dataLast;
  // Representation 106 has two XML children followed by Base64 data. The last child wins even
  // though it is of another kind, and the result is the plain bytes rather than a Lumo scene.
  ASSERT_EQ(Get(16, dataLast, type), S_OK);
  EXPECT_EQ(dataLast.Text(), "\5\6");
}

// With the export setting asking for adhesion the switch is on for the
// write (the block's header says so) and back to its value afterwards.
TEST_F(GeometricBufferTest, AdhesionSwitchAroundOneWrite) {
  Open(Schema3Document());
  AdhesionState state;
  struct Case {
    int settings;
    int switchBefore;
    bool written;
  };
  // The block has adhesion when either the setting or the switch asks for it. A setting of 0 does
  // not turn off a switch that is already 1, as the second case shows.
  const Case kCases[] = {{1, 0, true}, {0, 1, true}, {0, 0, false}, {1, 1, true}};
  for (const Case& c : kCases) {
    state.Settings(c.settings);
    ZEMSetLUMOAdhesionActivated(c.switchBefore);
    Buffer buffer;
    ZEMUnicodeString type;
    ASSERT_EQ(Get(15, buffer, type), S_OK);
    EXPECT_EQ(buffer.Scene().Adhesion, c.written) << c.settings << c.switchBefore;
    // Compared with the value before the call, not with 0, so a reset that simply switched
    // adhesion off would fail in the cases that start with 1.
    EXPECT_EQ(ZEMGetLUMOAdhesionActivated(), c.switchBefore) << c.settings << c.switchBefore;
  }
  // A failed conversion puts the switch back too.
  state.Settings(1);
  // The setting asks for adhesion while the switch is off, so a switch left on by the failing call
  // would show as 1 below.
  ZEMSetLUMOAdhesionActivated(0);
  Buffer failed;
  ZEMUnicodeString type;
  EXPECT_EQ(Get(18, failed, type), E_INVALIDARG);
  EXPECT_EQ(ZEMGetLUMOAdhesionActivated(), 0);
}

// From schema 4 on: TG1 entries are converted (whole entries leave the
// switch alone), other types come as stored, no type fails without a block.
TEST_F(GeometricBufferTest, Schema4Entries) {
  Open(Schema4Document());
  AdhesionState state;
  // The setting asks for adhesion and the switch is off. Below schema 4 this gave a block with
  // adhesion; the entry read here must come out without it.
  state.Settings(1);
  ZEMSetLUMOAdhesionActivated(0);
  {
    Buffer buffer;
    ZEMUnicodeString type;
    ASSERT_EQ(Get(30, buffer, type), S_OK);
    EXPECT_EQ(type, "REP_DOC_TYPE_TG1");
    ZEMLumoScene scene = buffer.Scene();
    ExpectSquare(scene, "steel");
    EXPECT_FALSE(scene.Adhesion);
  }
  struct Case {
    int referenceRep;
    HRESULT status;
    std::string bytes;
    const char* type;
  };
  // 32 and 33 have version 2.3, which has no type, so they fail before the file matters. 34 and 36
  // have a type and fail later, on the entry, so their type is filled in. 35 reads the same
  // Mesh.xml as 30, but as TG2 it returns the XML text unconverted.
  const Case kCases[] = {
      {31, S_OK, kData, "REP_DOC_TYPE_EG1"},
      {32, E_FAIL, "null", ""},
      {33, E_FAIL, "null", ""},  // through the representation format
      {34, E_FAIL, "null", "REP_DOC_TYPE_TG1"},  // no entry: no empty scene either
      {35, S_OK, BasicXml("entry"), "REP_DOC_TYPE_TG2"},
      {36, E_FAIL, "null", "REP_DOC_TYPE_TG1"},  // not XML
  };
  for (const Case& c : kCases) {
    Buffer buffer;
    ZEMUnicodeString type;
    EXPECT_EQ(Get(c.referenceRep, buffer, type), c.status) << c.referenceRep;
    EXPECT_EQ(buffer.Text(), c.bytes) << c.referenceRep;
    // Holds when there is a block, whatever its length; without one it demands a length of 0.
    EXPECT_EQ(buffer.bytes ? buffer.length : 0u, buffer.length) << c.referenceRep;
    EXPECT_EQ(type, c.type) << c.referenceRep;
  }
}

// A failing own reference without type clears the caller's out-parameters.
TEST_F(GeometricBufferTest, FailureCleanUp) {
  Open(Schema4Document());
  Buffer buffer;
  // Starts at something other than 0, so the 0 expected below must have been written by the call.
  buffer.length = 77;
  ZEMUnicodeString type;
  EXPECT_EQ(Get(32, buffer, type), E_FAIL);
  EXPECT_EQ(buffer.bytes, nullptr);
  EXPECT_EQ(buffer.length, 0u);
}

// From a reference text: the caller's type says what the entry holds.
TEST_F(GeometricBufferTest, FromUrn) {
  Open(Schema4Document());
  struct Case {
    const char* type;
    HRESULT status;
    bool lumo;
  };
  // The type is an input here, because a bare reference has no format or version to derive it
  // from. The same entry fails without a type, comes back as stored for EG1, and is converted for
  // TG1.
  const Case kCases[] = {{"", E_FAIL, false}, {"REP_DOC_TYPE_EG1", S_OK, false}, {"REP_DOC_TYPE_TG1", S_OK, true}};
  for (const Case& c : kCases) {
    Buffer buffer;
    // A fresh copy for each case, since the parameter can be written to and a changed type would
    // alter the next call.
    ZEMUnicodeString type(c.type);
    EXPECT_EQ(_Parser.GetRepBufferFromUrn("urn:KOVEX:Mesh.xml", &buffer.bytes, buffer.length, type), c.status)
        << c.type;
    if (c.lumo)
      ExpectSquare(buffer.Scene(), "steel");
    else
      EXPECT_EQ(buffer.Text(), c.status == S_OK ? BasicXml("entry") : "null") << c.type;
  }
  Peer peer(_Parser);
  Buffer missing;
  // A missing entry is an error with no block, not an empty scene.
  EXPECT_EQ(peer.GetLumoBufferFromEntry("Missing.xml", &missing.bytes, missing.length), E_FAIL);
  EXPECT_EQ(missing.bytes, nullptr);
}

// Null arguments and a missing import manager.
TEST_F(GeometricBufferTest, Arguments) {
  Open(Schema3Document());
  Buffer buffer;
  ZEMUnicodeString type;
  // The two entry points differ: this one answers null arguments with a status of its own, while
  // GetRepBufferFromUrn answers a null buffer address with E_FAIL.
  EXPECT_EQ(_Parser.GetGeometricRepresentationBuffer(nullptr, &buffer.bytes, buffer.length, type), kNullArgument);
  EXPECT_EQ(_Parser.GetGeometricRepresentationBuffer(ReferenceRep(10), nullptr, buffer.length, type), kNullArgument);
  EXPECT_EQ(_Parser.GetRepBufferFromUrn("urn:KOVEX:Representation:loc:100", nullptr, buffer.length, type), E_FAIL);
  // Looked up while the import manager is still in place, so the failures below come from the
  // buffer calls and not from the lookup.
  ZEMLightXmlElementItf* referenceRep = ReferenceRep(10);
  // The parser is without its import manager as long as this object lives, here until the end of
  // the test.
  Peer::WithoutImportManager without(_Parser);
  EXPECT_EQ(_Parser.GetGeometricRepresentationBuffer(referenceRep, &buffer.bytes, buffer.length, type), E_FAIL);
  EXPECT_EQ(_Parser.GetRepBufferFromUrn("urn:KOVEX:Representation:loc:100", &buffer.bytes, buffer.length, type),
            E_FAIL);
  EXPECT_EQ(buffer.bytes, nullptr);
}
