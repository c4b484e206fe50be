/*
 * Applies the children of a session-properties element to the selected viewer in one pass.
 * Background and projection reach the viewer as soon as their child is met, so a later child of
 * the same kind overrides an earlier one. Lights are gathered in LightSlots during the walk and
 * handed over together after it, followed by a single refresh. Children with other tags are passed
 * over.
 */
#include "ZEMEKovexDefaultSessionPropertiesUnstream.h"

#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMKovexVocabulary.h"
#include "ZEMVizViewer.h"
#include "ZEMVizXMLStreamOptions.h"

namespace {

// The two lights collected from the element; whatever is still held when
// the walk ends (handed over or not) is given back.
class LightSlots {
 public:
  LightSlots() = default;
  ~LightSlots() {
    if (_First) _First->Release();
    if (_Second) _Second->Release();
  }
  LightSlots(const LightSlots&) = delete;
  LightSlots& operator=(const LightSlots&) = delete;

  // The first light of the document takes the first slot, each later one
  // the second, whose former light is released.
  void Take(ZEM3DLightSourceRep* light) {
    // A translation that produced no light leaves both slots as they were.
    if (!light) return;
    if (!_First) {
      _First = light;
      return;
    }
    // With lights A, B and C in document order, A stays first, B takes the second slot, then C
    // replaces it and B is released here.
    if (_Second) _Second->Release();
    _Second = light;
  }
  bool IsEmpty() const { return !_First && !_Second; }
  ZEM3DLightSourceRep* First() const { return _First; }
  ZEM3DLightSourceRep* Second() const { return _Second; }

 private:
  ZEM3DLightSourceRep* _First = nullptr;
  ZEM3DLightSourceRep* _Second = nullptr;
};

// The colour when it translates; the gradient whenever it is written true or false.
void ApplyBackground(ZEMVizViewer& viewer, const ZEMLightXmlElementItf& background) {
  float red = 0.0f, green = 0.0f, blue = 0.0f;
  if (SUCCEEDED(ZEMKovexLightTranslatorServices::TranslateKovexRGBColor(&background, red, green, blue)))
    viewer.SetBackgroundColor(red, green, blue, 1);
  // A missing or different value matches neither constant and leaves the viewer's gradient setting
  // alone.
  const ZEMUnicodeString& graduated = background.GetAttributeValue(GRADUATED_S);
  if (graduated == TRUE_S) viewer.SetGraduatedBackground(1);
  else if (graduated == FALSE_S) viewer.SetGraduatedBackground(0);
}

void ApplyViewpointStyle(ZEMVizViewer& viewer, const ZEMLightXmlElementItf& style) {
  // Only an exact match selects perspective; whatever else the element holds gives a parallel
  // projection.
  viewer.GetMain3DViewpoint().SetProjectionType(style.GetValue() == PERSPECTIVE_S ? ZEMPerspectiveProjection
                                                                                   : ZEMParallelProjection);
}

void CollectLight(LightSlots& lights, const ZEMLightXmlElementItf& lightElement) {
  ZEMVizXMLStreamOptions options(ZEMVizXMLFormatKovex);
  ZEM3DLightSourceRep* light = nullptr;
  // The result code is not looked at: whether light is still null decides if there is something to
  // keep.
  ZEMKovexLightTranslatorServices::TranslateKovexLightSource(&lightElement, &light);
  lights.Take(light);
}

}  // namespace

ZEMEKovexDefaultSessionPropertiesUnstream::~ZEMEKovexDefaultSessionPropertiesUnstream() = default;

HRESULT ZEMEKovexDefaultSessionPropertiesUnstream::Unstream(ZEMLightXmlElementItf* element, ZEMBaseUnknown*,
                                                            ZEMBaseUnknown** result) {
  if (!element || !result) return E_INVALIDARG;
  // Tested before the viewer is looked up, so an element without children gives E_FAIL even when
  // no viewer is selected.
  if (!element->GetFirstChildPosition()) return E_FAIL;
  ZEMVizViewer* viewer = ZEMVizViewer::GetSelectedViewer();
  if (!viewer) return S_FALSE;

  // Declared outside the loop so that its destructor gives the references back on every way out,
  // the early return included.
  LightSlots lights;
  ZEMXmlPosition position = element->GetFirstChildPosition();
  while (position) {
    const ZEMLightXmlElementItf* child = element->GetNextChild(position);
    // Leaving here skips the hand-over and the refresh: lights collected so far are released
    // without reaching the viewer.
    if (!child) return E_FAIL;
    const ZEMUnicodeString& tag = child->GetTag();
    if (tag == BACKGROUND_COLOR_S) ApplyBackground(*viewer, *child);
    else if (tag == VIEWPOINT_STYLE_S) ApplyViewpointStyle(*viewer, *child);
    else if (tag == LIGHT_S) CollectLight(lights, *child);
  }
  // Without a light in the element the viewer keeps its present ones; with just one, the second
  // argument is null.
  if (!lights.IsEmpty()) viewer->SetLightSourceReps(lights.First(), lights.Second());
  viewer->Refresh();
  return S_OK;
}

const ZEMMetaObject* ZEMEKovexDefaultSessionPropertiesUnstream::MetaObject() {
  static const ZEMMetaObject* meta =
      fct_RetrieveMetaObject("ZEMEKovexDefaultSessionPropertiesUnstream", 3, ZEMBaseUnknown::MetaObject(),
                             "ZEMKovexDefaultSessionPropertiesImpl", "ZEMKovexImportTools", 32);
  return meta;
}
const ZEMMetaObject* ZEMEKovexDefaultSessionPropertiesUnstream::GetMetaObject() const { return MetaObject(); }
const char* ZEMEKovexDefaultSessionPropertiesUnstream::IsA() const { return MetaObject()->IsA(); }
int ZEMEKovexDefaultSessionPropertiesUnstream::IsAKindOf(const char* name) const {
  return MetaObject()->IsAKindOf(name);
}
