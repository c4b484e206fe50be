// The placement matrix of an instance: the twelve numbers of its
// RelativeMatrix child.
#include "ZEMKovexInternal.h"
#include "ZEMKovexVocabulary.h"

namespace {

constexpr int kMatrixSize = 12;

template <typename Number>
using TokenReader = HRESULT (*)(const ZEMUnicodeString&, int, Number*, int&);

// Each number is read from the end of the previous one plus 1, so that after
// the last token of the text the reading starts again at position 0.
template <typename Number>
HRESULT ReadMatrix(ZEMLightXmlElementItf* instance, Number** matrix, TokenReader<Number> read) {
  if (!instance || !matrix) return E_INVALIDARG;

  ZEMLightXmlElementItf* child = nullptr;
  const HRESULT search = ZEMFindChildOrFail(*instance, RELATIVE_MATRIX_S, child);
  if (FAILED(search)) return E_FAIL;
  if (search == S_FALSE) {
    *matrix = nullptr;
    return S_OK;
  }

  *matrix = new Number[kMatrixSize]();
  const ZEMUnicodeString& text = child->GetValue();
  if (text.IsEmpty()) return E_FAIL;

  int end = -1;
  for (int i = 0; i < kMatrixSize; ++i)
    if (FAILED(read(text, end + 1, *matrix + i, end))) return E_FAIL;
  return S_OK;
}

}  // namespace

HRESULT ZEMKovexParser::GetInstanceMatrix(ZEMLightXmlElementItf* instance, float** matrix) {
  return ReadMatrix<float>(instance, matrix, &ZEMKovexParser::ReadFloatToken);
}

HRESULT ZEMKovexParser::GetInstanceMatrix(ZEMLightXmlElementItf* instance, double** matrix) {
  return ReadMatrix<double>(instance, matrix, &ZEMKovexParser::ReadDoubleToken);
}
