// The session-properties component applied to a selected viewer, through
// the component model as a host uses it. The component's public header
// comes first and alone: it must compile on its own.
#include "ZEMKovexDefaultSessionProperties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZEMKovexKeptExtensions.h"
#include "ZEMKovexVocabulary.h"
#include "ZEMLightXmlElement.h"
#include "ZEMTestXml.h"
#include "ZEMVizViewer.h"

namespace {

// An element whose children are given as they stand, null ones included.
class ListedElement : public ZEMLightXmlElementItf {
 public:
  ListedElement(ZEMUnicodeString tag, std::vector<ZEMLightXmlElementItf*> children)
      : _Tag(std::move(tag)), _Children(std::move(children)) {}
  ~ListedElement() override {
    for (ZEMLightXmlElementItf* child : _Children) delete child;
  }
  int CopyFrom(const ZEMLightXmlElementItf*) override { return -1; }
  ZEMXmlPosition GetFirstChildPosition() const override { return _Children.empty() ? nullptr : Position(0); }
  ZEMLightXmlElementItf* GetNextChild(ZEMXmlPosition& position) const override {
    size_t index = reinterpret_cast<size_t>(position) - 1;
    if (!position || index >= _Children.size()) {
      position = nullptr;
      return nullptr;
    }
    position = index + 1 < _Children.size() ? Position(index + 1) : nullptr;
    return _Children[index];
  }
  const ZEMUnicodeString& GetTag() const override { return _Tag; }
  ZEMXmlPosition GetFirstAttributePosition() const override { return nullptr; }
  const ZEMUnicodeString& GetNextAttribute(ZEMXmlPosition& position) const override {
    position = nullptr;
    return ZEMUnicodeString::Empty();
  }
  const ZEMUnicodeString& GetAttributeValue(const ZEMUnicodeString&) const override {
    return ZEMUnicodeString::Empty();
  }
  const ZEMUnicodeString& GetValue() const override { return ZEMUnicodeString::Empty(); }

 private:
  static ZEMXmlPosition Position(size_t index) { return reinterpret_cast<ZEMXmlPosition>(index + 1); }
  ZEMUnicodeString _Tag;
  std::vector<ZEMLightXmlElementItf*> _Children;
};

// A light of the given intensity, told apart by it.
std::string Light(const char* intensity) {
  return std::string("<Light xsi:type='DirectionalLightType' intensity='") + intensity +
         "'><Sight>0 0 -1</Sight></Light>";
}

std::string Session(const std::string& children) {
  return "<DefaultSessionProperties xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>" + children +
         "</DefaultSessionProperties>";
}

class SessionProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEMMakeKeptExtensions();
    _Live = ZEMBaseUnknown::GetLiveObjectCount();
    ASSERT_EQ(ZEMCreateLateTypeInstance(ZEM_KOVEX_DEFAULT_SESSION_PROPERTIES_LATE_TYPE, &_Object), S_OK);
    void* unstream = nullptr;
    ASSERT_EQ(_Object->QueryInterface(IID_ZEMIKovexUnstream, &unstream), S_OK);
    _Unstream = static_cast<ZEMIKovexUnstream*>(static_cast<ZEMBaseUnknown*>(unstream));
    _Viewer = new ZEMVizViewer;
    ZEMVizViewer::SetSelectedViewer(_Viewer);
  }
  void TearDown() override {
    delete _Viewer;  // deselects itself and releases its lights
    EXPECT_EQ(ZEMVizViewer::GetSelectedViewer(), nullptr);
    if (_Unstream) {
      EXPECT_EQ(_Unstream->Release(), 0u);
    }
    if (_Object) {
      EXPECT_EQ(_Object->Release(), 0u);
    }
    EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), _Live);  // every object freed once
  }
  HRESULT Apply(ZEMLightXmlElementItf* element) { return _Unstream->Unstream(element, nullptr, &_Result); }
  HRESULT Apply(const std::string& children) {
    std::unique_ptr<ZEMLightXmlElementItf> element = ZEMParseTestXml(Session(children));
    return element ? Apply(element.get()) : E_UNEXPECTED_TEST_XML;
  }
  float Intensity(ZEM3DLightSourceRep* light) { return light ? light->GetIntensity() : -1.0f; }

  static constexpr HRESULT E_UNEXPECTED_TEST_XML = 0x7fff;
  long _Live = 0;
  ZEMBaseUnknown* _Object = nullptr;
  ZEMIKovexUnstream* _Unstream = nullptr;
  ZEMVizViewer* _Viewer = nullptr;
  ZEMBaseUnknown* _Result = nullptr;
};

// Background, gradient, projection and lights all reach the viewer, which is refreshed once.
TEST_F(SessionProperties, AppliesEverySetting) {
  ASSERT_EQ(Apply("<BackgroundColor red='0.25' green='0,5' blue='1' graduated='true'/>"
                  "<ViewpointStyle>Perspective</ViewpointStyle>"
                  "<Light xsi:type='PointLightType' intensity='0.5'><Color red='1' green='0' blue='0'/>"
                  "<Position>1 2 3</Position></Light>"
                  "<Unknown/>"),
            S_OK);
  float r = 0, g = 0, b = 0;
  _Viewer->GetBackgroundColor(r, g, b);
  EXPECT_FLOAT_EQ(r, 0.25f);
  EXPECT_FLOAT_EQ(g, 0.5f);
  EXPECT_FLOAT_EQ(b, 1.0f);
  EXPECT_EQ(_Viewer->GetBackgroundColorMode(), 1);
  EXPECT_EQ(_Viewer->GetGraduatedBackground(), 1);
  EXPECT_EQ(_Viewer->GetMain3DViewpoint().GetProjectionType(), ZEMPerspectiveProjection);
  ZEM3DLightSourceRep* light = _Viewer->GetFirstLightSourceRep();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->GetKind(), ZEMPointLight);
  EXPECT_EQ(_Viewer->GetSecondLightSourceRep(), nullptr);
  EXPECT_EQ(light->GetReferenceCount(), 1u);  // the viewer's only
  EXPECT_EQ(_Viewer->GetCallCounts().lightSourceReps, 1);
  EXPECT_EQ(_Viewer->GetCallCounts().refresh, 1);
  EXPECT_EQ(_Result, nullptr);  // nothing is stored in the third argument
}

// Without a selected viewer nothing is applied; without children the element fails before the viewer is looked for.
TEST_F(SessionProperties, NeedsChildrenAndASelectedViewer) {
  ZEMVizViewer::SetSelectedViewer(nullptr);
  long live = ZEMBaseUnknown::GetLiveObjectCount();
  EXPECT_EQ(Apply("<BackgroundColor red='1' green='1' blue='1'/>" + Light("1")), S_FALSE);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);  // no light was made
  EXPECT_EQ(Apply(""), E_FAIL);
  ZEMVizViewer::SetSelectedViewer(_Viewer);
  EXPECT_EQ(Apply(""), E_FAIL);
  EXPECT_EQ(_Viewer->GetCallCounts().backgroundColor, 0);
  EXPECT_EQ(_Viewer->GetCallCounts().refresh, 0);
}

// A null element or a null third argument is refused before anything else.
TEST_F(SessionProperties, RefusesNullArguments) {
  std::unique_ptr<ZEMLightXmlElementItf> element = ZEMParseTestXml(Session("<ViewpointStyle>x</ViewpointStyle>"));
  EXPECT_EQ(_Unstream->Unstream(nullptr, nullptr, &_Result), E_INVALIDARG);
  EXPECT_EQ(_Unstream->Unstream(element.get(), nullptr, nullptr), E_INVALIDARG);
  ZEMVizViewer::SetSelectedViewer(nullptr);
  EXPECT_EQ(_Unstream->Unstream(nullptr, nullptr, &_Result), E_INVALIDARG);
  EXPECT_EQ(_Viewer->GetMain3DViewpoint().GetProjectionTypeSetCount(), 0);
}

// The gradient follows the graduated attribute whether or not the colour translates.
TEST_F(SessionProperties, AppliesTheGradientApartFromTheColour) {
  struct Case {
    const char* background;
    int colourCalls;
    int gradientCalls;
    int graduated;
  };
  const Case kCases[] = {
      {"<BackgroundColor red='x' green='0' blue='0' graduated='true'/>", 0, 1, 1},
      {"<BackgroundColor green='0' blue='0' graduated='false'/>", 0, 1, 0},
      {"<BackgroundColor red='2' green='0' blue='0' graduated='true'/>", 0, 1, 1},
      {"<BackgroundColor red='1' green='0' blue='0'/>", 1, 0, 0},
      {"<BackgroundColor red='1' green='0' blue='0' graduated='TRUE'/>", 1, 0, 0},
  };
  for (const Case& c : kCases) {
    ZEMVizViewer viewer;
    ZEMVizViewer::SetSelectedViewer(&viewer);
    EXPECT_EQ(Apply(c.background), S_OK) << c.background;
    EXPECT_EQ(viewer.GetCallCounts().backgroundColor, c.colourCalls) << c.background;
    EXPECT_EQ(viewer.GetCallCounts().graduatedBackground, c.gradientCalls) << c.background;
    EXPECT_EQ(viewer.GetGraduatedBackground(), c.graduated) << c.background;
    EXPECT_EQ(viewer.GetCallCounts().refresh, 1) << c.background;
  }
  ZEMVizViewer::SetSelectedViewer(_Viewer);
}

// Every viewpoint style is applied in order, so the last decides; only "Perspective" gives a perspective.
TEST_F(SessionProperties, AppliesViewpointStylesInOrder) {
  ASSERT_EQ(Apply("<ViewpointStyle>Perspective</ViewpointStyle><ViewpointStyle>Parallel</ViewpointStyle>"), S_OK);
  EXPECT_EQ(_Viewer->GetMain3DViewpoint().GetProjectionType(), ZEMParallelProjection);
  EXPECT_EQ(_Viewer->GetMain3DViewpoint().GetProjectionTypeSetCount(), 2);
  ASSERT_EQ(Apply("<ViewpointStyle>perspective</ViewpointStyle><ViewpointStyle>Perspective</ViewpointStyle>"), S_OK);
  EXPECT_EQ(_Viewer->GetMain3DViewpoint().GetProjectionType(), ZEMPerspectiveProjection);
  EXPECT_EQ(_Viewer->GetMain3DViewpoint().GetProjectionTypeSetCount(), 4);
  ASSERT_EQ(Apply("<ViewpointStyle> Perspective</ViewpointStyle>"), S_OK);
  EXPECT_EQ(_Viewer->GetMain3DViewpoint().GetProjectionType(), ZEMParallelProjection);
}

// Of three lights the first keeps the first slot and the third ends in the second; the second is freed.
TEST_F(SessionProperties, KeepsTheFirstAndTheLastOfThreeLights) {
  long live = ZEMBaseUnknown::GetLiveObjectCount();
  ASSERT_EQ(Apply(Light("0.1") + Light("0.2") + Light("0.3")), S_OK);
  EXPECT_FLOAT_EQ(Intensity(_Viewer->GetFirstLightSourceRep()), 0.1f);
  EXPECT_FLOAT_EQ(Intensity(_Viewer->GetSecondLightSourceRep()), 0.3f);
  EXPECT_EQ(_Viewer->GetCallCounts().lightSourceReps, 1);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live + 2);  // the light in between did not leak
  EXPECT_EQ(_Viewer->GetSecondLightSourceRep()->GetReferenceCount(), 1u);
}

// A light that does not translate takes no slot; a document without lights keeps the viewer's lights.
TEST_F(SessionProperties, SkipsLightsThatDoNotTranslate) {
  ASSERT_EQ(Apply("<Light xsi:type='SpotLightType'/>" + Light("0.4") + "<Light xsi:type='PointLightType'/>"), S_OK);
  EXPECT_FLOAT_EQ(Intensity(_Viewer->GetFirstLightSourceRep()), 0.4f);
  EXPECT_EQ(_Viewer->GetSecondLightSourceRep(), nullptr);

  ASSERT_EQ(Apply("<ViewpointStyle>Perspective</ViewpointStyle>"), S_OK);
  EXPECT_EQ(_Viewer->GetCallCounts().lightSourceReps, 1);  // not called again
  EXPECT_EQ(_Viewer->GetCallCounts().refresh, 2);
  EXPECT_FLOAT_EQ(Intensity(_Viewer->GetFirstLightSourceRep()), 0.4f);
}

// A null child stops the walk with E_FAIL: what came before stays applied, the lights collected are freed.
TEST_F(SessionProperties, StopsAtANullChild) {
  std::unique_ptr<ZEMLightXmlElementItf> background = ZEMParseTestXml("<BackgroundColor red='1' green='1' blue='0'/>");
  std::unique_ptr<ZEMLightXmlElementItf> light = ZEMParseTestXml(
      "<Light xmlns:xsi='x' xsi:type='AmbientLightType'/>");
  ListedElement element(DEFAULT_SESSION_PROPERTIES_S, {background.release(), light.release(), nullptr,
                                                      new ZEMLightXmlElement(VIEWPOINT_STYLE_S)});
  long live = ZEMBaseUnknown::GetLiveObjectCount();
  EXPECT_EQ(Apply(&element), E_FAIL);
  EXPECT_EQ(_Viewer->GetCallCounts().backgroundColor, 1);
  EXPECT_EQ(_Viewer->GetCallCounts().lightSourceReps, 0);
  EXPECT_EQ(_Viewer->GetCallCounts().refresh, 0);
  EXPECT_EQ(_Viewer->GetMain3DViewpoint().GetProjectionTypeSetCount(), 0);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);

  ListedElement onlyNull(DEFAULT_SESSION_PROPERTIES_S, {nullptr});
  EXPECT_EQ(Apply(&onlyNull), E_FAIL);
}

}  // namespace
