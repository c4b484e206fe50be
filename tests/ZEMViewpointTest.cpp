// Decoding conic, cylindric and custom viewpoints into floats.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParser.h"
#include "ZEMTestXml.h"

namespace {

// Differs from the plane defaults 1 and 10000 and from the values decoded into these floats, so an
// output that still holds it was not written.
constexpr float kUnset = 7.0f;

const char* const kVectors =
    "<Position>1 2 3</Position><Sight>0 0 -1</Sight><Right>1 0 0</Right><Up>0 1 0</Up>";

// The outputs of one planar decoding; arrays released with the object.
struct Planar {
  float* position = nullptr;
  float* sight = nullptr;
  float* right = nullptr;
  float* up = nullptr;
  float target = kUnset, nearPlane = kUnset, farPlane = kUnset, last = kUnset;
  // The decoders hand out arrays that the caller must release with delete[]; null pointers are
  // harmless here. A copy of a Planar would release the same arrays twice, so it is passed by
  // reference.
  ~Planar() {
    delete[] position;
    delete[] sight;
    delete[] right;
    delete[] up;
  }
  // An output never set gives an empty vector, which keeps it apart from an array of three zeros.
  // A non-null pointer must have three floats behind it.
  std::vector<float> Vector(const float* values) const {
    return values ? std::vector<float>(values, values + 3) : std::vector<float>{};
  }
};

// For this decoder last receives fieldOfView.
HRESULT Conic(ZEMKovexParser& parser, ZEMLightXmlElementItf* viewpoint, Planar& out) {
  return parser.GetConicViewpointData(viewpoint, &out.position, &out.sight, &out.right, &out.up, out.target,
                                      out.nearPlane, out.farPlane, out.last);
}

// Same outputs as Conic, but last receives visualizedHeight.
HRESULT Cylindric(ZEMKovexParser& parser, ZEMLightXmlElementItf* viewpoint, Planar& out) {
  return parser.GetCylindricViewpointData(viewpoint, &out.position, &out.sight, &out.right, &out.up, out.target,
                                          out.nearPlane, out.farPlane, out.last);
}

std::unique_ptr<ZEMLightXmlElementItf> Viewpoint(const std::string& attributes, const std::string& children) {
  return ZEMParseTestXml("<Viewpoint " + attributes + ">" + children + "</Viewpoint>");
}

}  // namespace

// A conic viewpoint without near or far plane attributes takes 1.0 and 10000.0.
TEST(ViewpointTest, ConicWithDefaults) {
  ZEMKovexParser parser;
  auto viewpoint = Viewpoint(R"(targetDistance="2.5" fieldOfView="0,75")", kVectors);
  Planar out;
  EXPECT_EQ(Conic(parser, viewpoint.get(), out), S_OK);
  EXPECT_EQ(out.Vector(out.position), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(out.Vector(out.sight), (std::vector<float>{0, 0, -1}));
  EXPECT_EQ(out.Vector(out.right), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(out.Vector(out.up), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(out.target, 2.5f);
  EXPECT_EQ(out.nearPlane, 1.0f);
  EXPECT_EQ(out.farPlane, 10000.0f);
  EXPECT_EQ(out.last, 0.0f);  // an attribute is read up to its comma: "0"
}

// The attributes are read in order, each failure stopping the call with what came before written.
TEST(ViewpointTest, OrderOfFailures) {
  struct Case {
    const char* attributes;
    HRESULT status;
    float target, nearPlane, farPlane, last;
  };
  // The order is target, near, far, last. In the second row the missing fieldOfView fails the call
  // after three values were written. The plane defaults stand in only for an absent attribute:
  // "near" and " " are present but unreadable, so they fail and leave their output at 7, while the
  // absent near plane before the " " has already become 1. The long decimal must come out as the
  // float nearest to 0.1.
  const Case cases[] = {
      {R"(fieldOfView="45")", E_FAIL, kUnset, kUnset, kUnset, kUnset},
      {R"(targetDistance="100" nearPlaneDistance="0.5" farPlaneDistance="500")", E_FAIL, 100, 0.5f, 500, kUnset},
      {R"(targetDistance="100" fieldOfView="45" nearPlaneDistance="0.5" farPlaneDistance="500")", S_OK, 100, 0.5f,
       500, 45},
      {R"(targetDistance="x" fieldOfView="45")", E_FAIL, kUnset, kUnset, kUnset, kUnset},
      {R"(targetDistance="100" nearPlaneDistance="near" fieldOfView="45")", E_FAIL, 100, kUnset, kUnset, kUnset},
      {R"(targetDistance="100" farPlaneDistance=" " fieldOfView="45")", E_FAIL, 100, 1, kUnset, kUnset},
      {R"(targetDistance="0.1000000000000000055511151231257827" fieldOfView="45")", S_OK, 0.1f, 1, 10000, 45},
  };
  // One parser serves all the rows, so a failed decoding must not affect the next.
  ZEMKovexParser parser;
  for (const Case& c : cases) {
    auto viewpoint = Viewpoint(c.attributes, kVectors);
    Planar out;
    EXPECT_EQ(Conic(parser, viewpoint.get(), out), c.status) << c.attributes;
    EXPECT_EQ(out.Vector(out.up), (std::vector<float>{0, 1, 0})) << c.attributes;  // the arrays come first
    EXPECT_EQ(out.target, c.target) << c.attributes;
    EXPECT_EQ(out.nearPlane, c.nearPlane) << c.attributes;
    EXPECT_EQ(out.farPlane, c.farPlane) << c.attributes;
    EXPECT_EQ(out.last, c.last) << c.attributes;
  }
}

// The cylindric decoder takes its last value from visualizedHeight and ignores fieldOfView.
TEST(ViewpointTest, CylindricUsesVisualizedHeight) {
  ZEMKovexParser parser;
  auto withHeight = Viewpoint(R"(targetDistance="10" fieldOfView="45" visualizedHeight="80")", kVectors);
  Planar out;
  EXPECT_EQ(Cylindric(parser, withHeight.get(), out), S_OK);
  EXPECT_EQ(out.last, 80.0f);
  // fieldOfView is present but does not stand in for the missing height, and the height has no
  // default, so the call fails.
  auto withoutHeight = Viewpoint(R"(targetDistance="10" fieldOfView="45")", kVectors);
  Planar missing;
  EXPECT_EQ(Cylindric(parser, withoutHeight.get(), missing), E_FAIL);
  EXPECT_EQ(missing.last, kUnset);
  // The far plane is handled before the height, so its default is already written.
  EXPECT_EQ(missing.farPlane, 10000.0f);
}

// Absent vectors leave their outputs alone; extra numbers are not read; an empty or bad text fails.
TEST(ViewpointTest, VectorsAbsentLongEmptyAndBad) {
  ZEMKovexParser parser;
  const char* attributes = R"(targetDistance="1" fieldOfView="1")";
  Planar noUp;
  auto withoutUp = Viewpoint(attributes, "<Position>1 2 3 4</Position><Sight>0 0 -1</Sight>");
  EXPECT_EQ(Conic(parser, withoutUp.get(), noUp), S_OK);
  EXPECT_EQ(noUp.Vector(noUp.position), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(noUp.up, nullptr);
  EXPECT_EQ(noUp.right, nullptr);

  Planar empty;
  // Children are taken in document order: Position is read, the empty Up fails, and Right is never
  // reached. The attributes come after all vectors, so target stays unset too.
  auto emptyText = Viewpoint(attributes, "<Position>1 2 3</Position><Up></Up><Right>1 0 0</Right>");
  EXPECT_EQ(Conic(parser, emptyText.get(), empty), E_FAIL);
  EXPECT_EQ(empty.Vector(empty.up), (std::vector<float>{0, 0, 0}));  // stored before the failure
  EXPECT_EQ(empty.right, nullptr);
  EXPECT_EQ(empty.target, kUnset);

  Planar bad;
  auto badText = Viewpoint(attributes, "<Sight>0 x 1</Sight>");
  EXPECT_EQ(Conic(parser, badText.get(), bad), E_FAIL);
  // Even on failure the array is handed out, so the caller has to release it whatever the status.
  EXPECT_EQ(bad.Vector(bad.sight), (std::vector<float>{0, 0, 0}));

  Planar none;
  auto childless = Viewpoint(attributes, "");
  // Single vectors may be absent, but a viewpoint with no child at all fails, before its valid
  // attributes are read.
  EXPECT_EQ(Conic(parser, childless.get(), none), E_FAIL);
  EXPECT_EQ(Cylindric(parser, childless.get(), none), E_FAIL);
  EXPECT_EQ(none.target, kUnset);
  // A null viewpoint or null output addresses are reported as E_INVALIDARG, apart from the E_FAIL
  // for bad content.
  EXPECT_EQ(Conic(parser, nullptr, none), E_INVALIDARG);
  float value = 0;
  EXPECT_EQ(parser.GetConicViewpointData(withoutUp.get(), nullptr, nullptr, nullptr, nullptr, value, value, value,
                                         value),
            E_INVALIDARG);

  std::unique_ptr<ZEMLightXmlElementItf> broken(
      ZEMParseNullChildXml(R"(<Viewpoint targetDistance="1" fieldOfView="1"><NullChild/><Up>0 1 0</Up></Viewpoint>)"));
  Planar afterNull;
  // The null child ends the decoding at once: the Up behind it is not read and no array is made
  // for it.
  EXPECT_EQ(Conic(parser, broken.get(), afterNull), E_FAIL);
  EXPECT_EQ(afterNull.up, nullptr);
}

// A repeated vector reads into a new array and releases the earlier one (the leak checker sees it).
TEST(ViewpointTest, RepeatedVectorKeepsTheLast) {
  ZEMKovexParser parser;
  // Up occurs three times, once with another vector in between. The caller sees only the last
  // pointer, so the two earlier arrays can be released only by the decoder.
  auto viewpoint = Viewpoint(R"(targetDistance="1" fieldOfView="1")",
                             "<Up>0 1 0</Up><Position>1 1 1</Position><Up>0 0 1</Up><Up>1 0 0</Up>");
  Planar out;
  EXPECT_EQ(Conic(parser, viewpoint.get(), out), S_OK);
  EXPECT_EQ(out.Vector(out.up), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(out.Vector(out.position), (std::vector<float>{1, 1, 1}));
}

// Custom viewpoints: the two matrices, each optional, repeated ones keeping the last.
TEST(ViewpointTest, CustomMatrices) {
  ZEMKovexParser parser;
  const std::string twelve = "1 2 3 4 5 6 7 8 9 10 11 12";
  // The unreadable targetDistance does no harm, as the custom decoder does not depend on it. The
  // thirteenth number lies beyond the twelve of a matrix and is ignored.
  auto onlyView = Viewpoint(R"(targetDistance="x")", "<ViewMatrix>" + twelve + " 13</ViewMatrix>");
  float* view = nullptr;
  float* projection = nullptr;
  EXPECT_EQ(parser.GetCustomViewpointData(onlyView.get(), &view, &projection), S_OK);
  ASSERT_NE(view, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(view[i], static_cast<float>(i + 1)) << i;
  EXPECT_EQ(projection, nullptr);
  // As with the vectors, the matrices belong to the caller after the call.
  delete[] view;

  auto both = Viewpoint("", "<ProjectionMatrix>" + twelve + "</ProjectionMatrix><ViewMatrix>" + twelve +
                                "</ViewMatrix><ProjectionMatrix>2 2 2 2 2 2 2 2 2 2 2 2</ProjectionMatrix>");
  view = projection = nullptr;
  EXPECT_EQ(parser.GetCustomViewpointData(both.get(), &view, &projection), S_OK);
  ASSERT_NE(projection, nullptr);
  // The first ProjectionMatrix ends in 12, so a 2 in the last place shows that the second one won;
  // the ViewMatrix between them keeps its own 12.
  EXPECT_EQ(projection[11], 2.0f);
  EXPECT_EQ(view[11], 12.0f);
  delete[] view;
  delete[] projection;

  auto bad = Viewpoint("", "<ViewMatrix>1 2 three 4</ViewMatrix>");
  view = nullptr;
  // The numbers before the bad one are stored and the rest of the array stays zero: 1, 2, then 0
  // in place of "three". The array is handed out despite E_FAIL and must be released.
  EXPECT_EQ(parser.GetCustomViewpointData(bad.get(), &view, &projection), E_FAIL);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[1], 2.0f);
  EXPECT_EQ(view[2], 0.0f);
  delete[] view;

  auto childless = Viewpoint("", "");
  EXPECT_EQ(parser.GetCustomViewpointData(childless.get(), &view, &projection), E_FAIL);
  EXPECT_EQ(parser.GetCustomViewpointData(nullptr, &view, &projection), E_INVALIDARG);
}
