// The placement matrix of an instance, in single and double precision.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParser.h"
#include "ZEMTestXml.h"

namespace {

std::string InstanceWithMatrix(const std::string& text) {
  return "<Instance3D id='2'><IsAggregatedBy>1</IsAggregatedBy><RelativeMatrix>" + text +
         "</RelativeMatrix><RelativeMatrix>9 9 9 9 9 9 9 9 9 9 9 9</RelativeMatrix></Instance3D>";
}

struct MatrixCase {
  const char* text;
  HRESULT status;
  std::vector<double> doubles;
  std::vector<float> floats;
};

// Twelve values, or fewer followed by zeros.
template <typename T>
std::vector<T> Padded(std::vector<T> values) {
  values.resize(12, T(0));
  return values;
}

}  // namespace

// Both forms over the cases of a matrix text; the array is the caller's either way.
TEST(InstanceMatrix, ReadsTheTwelveNumbers) {
  const MatrixCase cases[] = {
      {"1 0 0 0 1 0 0 0 1 10 20 30", S_OK, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30}, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30}},
      {"  1   0 0 0  1 0 0 0 1   10 20 30", S_OK, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30},
       {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30}},
      {"1,5 2,5 0 0 1 0 0 0 1 0,25 -3,5 4", S_OK, {1.5, 2.5, 0, 0, 1, 0, 0, 0, 1, 0.25, -3.5, 4},
       {1.5f, 2.5f, 0, 0, 1, 0, 0, 0, 1, 0.25f, -3.5f, 4}},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14", S_OK, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"0.1 0 0 0 1 0 0 0 1 0 0 0", S_OK, {0.1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
       {static_cast<float>(0.1), 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
      // After the last token the reading starts again at position 0.
      {"1 2", S_OK, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}},
      // The empty last token gives the float 0 and leaves the zeroed double alone.
      {"3 4 ", S_OK, {3, 4, 0, 3, 4, 0, 3, 4, 0, 3, 4, 0}, {3, 4, 0, 3, 4, 0, 3, 4, 0, 3, 4, 0}},
      // One number and no space reads nothing at all.
      {"5", S_OK, Padded<double>({}), Padded<float>({})},
      {"1 2 abc 4 5 6 7 8 9 10 11 12", E_FAIL, Padded<double>({1, 2}), Padded<float>({1, 2})},
      {"", E_FAIL, Padded<double>({}), Padded<float>({})},
  };
  ZEMKovexParser parser;
  for (const MatrixCase& c : cases) {
    auto instance = ZEMParseTestXml(InstanceWithMatrix(c.text));
    ASSERT_TRUE(instance);

    double* doubles = nullptr;
    EXPECT_EQ(parser.GetInstanceMatrix(instance.get(), &doubles), c.status) << '"' << c.text << '"';
    ASSERT_NE(doubles, nullptr) << '"' << c.text << '"';
    EXPECT_EQ(std::vector<double>(doubles, doubles + 12), c.doubles) << '"' << c.text << '"';
    delete[] doubles;

    float* floats = nullptr;
    EXPECT_EQ(parser.GetInstanceMatrix(instance.get(), &floats), c.status) << '"' << c.text << '"';
    ASSERT_NE(floats, nullptr) << '"' << c.text << '"';
    EXPECT_EQ(std::vector<float>(floats, floats + 12), c.floats) << '"' << c.text << '"';
    delete[] floats;
  }
}

// Without a RelativeMatrix child the array is null and the call succeeds.
TEST(InstanceMatrix, NoMatrixChildGivesNull) {
  ZEMKovexParser parser;
  auto instance = ZEMParseTestXml("<Instance3D id='2'><IsInstanceOf>3</IsInstanceOf></Instance3D>");
  double sentinel = 0;
  double* doubles = &sentinel;
  EXPECT_EQ(parser.GetInstanceMatrix(instance.get(), &doubles), S_OK);
  EXPECT_EQ(doubles, nullptr);
  float sentinelFloat = 0;
  float* floats = &sentinelFloat;
  EXPECT_EQ(parser.GetInstanceMatrix(instance.get(), &floats), S_OK);
  EXPECT_EQ(floats, nullptr);
}

// Null arguments, an instance without children and a null child write nothing.
TEST(InstanceMatrix, RefusesMissingInputs) {
  ZEMKovexParser parser;
  double sentinel = 0;
  double* doubles = &sentinel;
  float* floats = nullptr;
  auto instance = ZEMParseTestXml(InstanceWithMatrix("1 2"));
  EXPECT_EQ(parser.GetInstanceMatrix(nullptr, &doubles), E_INVALIDARG);
  EXPECT_EQ(parser.GetInstanceMatrix(nullptr, &floats), E_INVALIDARG);
  EXPECT_EQ(parser.GetInstanceMatrix(instance.get(), static_cast<double**>(nullptr)), E_INVALIDARG);
  EXPECT_EQ(parser.GetInstanceMatrix(instance.get(), static_cast<float**>(nullptr)), E_INVALIDARG);

  auto childless = ZEMParseTestXml("<Instance3D id='2'/>");
  EXPECT_EQ(parser.GetInstanceMatrix(childless.get(), &doubles), E_FAIL);
  EXPECT_EQ(parser.GetInstanceMatrix(childless.get(), &floats), E_FAIL);

  std::unique_ptr<ZEMLightXmlElementItf> broken(
      ZEMParseNullChildXml("<Instance3D><NullChild/><RelativeMatrix>1 2</RelativeMatrix></Instance3D>"));
  EXPECT_EQ(parser.GetInstanceMatrix(broken.get(), &doubles), E_FAIL);
  EXPECT_EQ(parser.GetInstanceMatrix(broken.get(), &floats), E_FAIL);
  EXPECT_EQ(doubles, &sentinel);
  EXPECT_EQ(floats, nullptr);
}
