// Decoding a viewpoint element: the vectors and distances of a conic or
// cylindric camera, or the two matrices of a custom one.
#include "ZEMKovexInternal.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {

const ZEMUnicodeString kProjectionMatrix("ProjectionMatrix");

using FloatReader = HRESULT (*)(const ZEMUnicodeString&, int, float*, int&);

// One output array of a viewpoint. Each child of its tag reads into a new
// array stored in the output at once; the array an earlier child of the
// same call read into is released then, so only the last one stays.
class ViewpointArray {
 public:
  ViewpointArray(const ZEMUnicodeString& tag, int count, float** out) : _Tag(tag), _Count(count), _Out(out) {}

  bool Takes(const ZEMLightXmlElementItf& child) const { return child.GetTag() == _Tag; }

  // The numbers follow one another, each read from past the separator that
  // ended the one before; numbers beyond the count are not read.
  HRESULT Read(const ZEMLightXmlElementItf& child, FloatReader read) {
    delete[] _Allocated;
    _Allocated = new float[static_cast<size_t>(_Count)]();
    *_Out = _Allocated;
    const ZEMUnicodeString& text = child.GetValue();
    if (text.IsEmpty()) return E_FAIL;
    int end = -1;
    for (int i = 0; i < _Count; ++i)
      if (FAILED(read(text, end + 1, _Allocated + i, end))) return E_FAIL;
    return S_OK;
  }

 private:
  const ZEMUnicodeString& _Tag;
  int _Count;
  float** _Out;
  float* _Allocated = nullptr;
};

// Reads every child that one of the arrays takes, in document order.
template <size_t N>
HRESULT ReadArrays(const ZEMLightXmlElementItf& viewpoint, ViewpointArray (&arrays)[N], FloatReader read) {
  ZEMXmlPosition position = viewpoint.GetFirstChildPosition();
  if (!position) return E_FAIL;
  while (position) {
    ZEMLightXmlElementItf* child = viewpoint.GetNextChild(position);
    if (!child) return E_FAIL;
    for (ViewpointArray& array : arrays)
      if (array.Takes(*child) && FAILED(array.Read(*child, read))) return E_FAIL;
  }
  return S_OK;
}

// A distance or angle attribute: its number rounded to a float, or the
// fallback when the attribute is absent. A required one that is absent, and
// a text that holds no number, fail.
HRESULT ReadAttribute(const ZEMLightXmlElementItf& viewpoint, const ZEMUnicodeString& name, const double* fallback,
                      float& value) {
  const ZEMUnicodeString& text = viewpoint.GetAttributeValue(name);
  if (text.IsEmpty()) {
    if (!fallback) return E_FAIL;
    value = static_cast<float>(*fallback);
    return S_OK;
  }
  double number = 0.0;
  if (text.ConvertToNum(&number, "%le") <= 0) return E_FAIL;
  value = ZEMKovexNearestFloat(number);
  return S_OK;
}

// The conic and cylindric decoders, which differ only in their last attribute.
HRESULT ReadPlanarViewpoint(const ZEMLightXmlElementItf* viewpoint, FloatReader read, float** position,
                            float** sight, float** right, float** up, float& targetDistance,
                            float& nearPlaneDistance, float& farPlaneDistance, const ZEMUnicodeString& lastName,
                            float& last) {
  if (!viewpoint || !position || !sight || !right || !up) return E_INVALIDARG;
  ViewpointArray arrays[] = {{POSITION_S, 3, position}, {SIGHT_S, 3, sight}, {RIGHT_S, 3, right}, {UP_S, 3, up}};
  if (FAILED(ReadArrays(*viewpoint, arrays, read))) return E_FAIL;

  static const double kNearPlane = 1.0, kFarPlane = 10000.0;
  if (FAILED(ReadAttribute(*viewpoint, TARGET_DISTANCE_S, nullptr, targetDistance))) return E_FAIL;
  if (FAILED(ReadAttribute(*viewpoint, NEAR_PLANE_DISTANCE_S, &kNearPlane, nearPlaneDistance))) return E_FAIL;
  if (FAILED(ReadAttribute(*viewpoint, FAR_PLANE_DISTANCE_S, &kFarPlane, farPlaneDistance))) return E_FAIL;
  if (FAILED(ReadAttribute(*viewpoint, lastName, nullptr, last))) return E_FAIL;
  return S_OK;
}

}  // namespace

HRESULT ZEMKovexParser::GetConicViewpointData(ZEMLightXmlElementItf* viewpoint, float** position, float** sight,
                                              float** right, float** up, float& targetDistance,
                                              float& nearPlaneDistance, float& farPlaneDistance,
                                              float& fieldOfView) {
  return ReadPlanarViewpoint(viewpoint, &ZEMKovexParser::ReadFloatToken, position, sight, right, up, targetDistance,
                             nearPlaneDistance, farPlaneDistance, FIELD_OF_VIEW_S, fieldOfView);
}

HRESULT ZEMKovexParser::GetCylindricViewpointData(ZEMLightXmlElementItf* viewpoint, float** position,
                                                  float** sight, float** right, float** up, float& targetDistance,
                                                  float& nearPlaneDistance, float& farPlaneDistance,
                                                  float& visualizedHeight) {
  return ReadPlanarViewpoint(viewpoint, &ZEMKovexParser::ReadFloatToken, position, sight, right, up, targetDistance,
                             nearPlaneDistance, farPlaneDistance, VISUALIZED_HEIGHT_S, visualizedHeight);
}

HRESULT ZEMKovexParser::GetCustomViewpointData(ZEMLightXmlElementItf* viewpoint, float** viewMatrix,
                                               float** projectionMatrix) {
  if (!viewpoint || !viewMatrix || !projectionMatrix) return E_INVALIDARG;
  ViewpointArray arrays[] = {{VIEW_MATRIX_S, 12, viewMatrix}, {kProjectionMatrix, 12, projectionMatrix}};
  return ReadArrays(*viewpoint, arrays, &ZEMKovexParser::ReadFloatToken);
}
