// Occurrence numbering: every path of instances from the root reference gets
// a number, filed under the path's key text in the process-wide occurrence
// dictionary.
//
// Ownership of the numbers: each is a new int. Once
// ZEMKovexImportUtilities::_OccurenceHashDico has accepted it, the dictionary
// owns it and ZEMKovexImportUtilities::ClearOccurences deletes it (hosts call
// it when they are done with the occurrences of the process). The dictionary
// refuses a key already present; the int made for it is deleted at once and
// the key keeps the number it was filed with first.
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "ZEMKovexChildSearch.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {
// Limits of one numbering. Keys grow with the depth of the tree and their
// number with every reference instanced more than once, so a small document
// can describe more occurrences than any memory holds; past these the walk
// stops. They leave room for millions of occurrences some levels deep.
constexpr size_t kOccurrenceKeyTextBudget = size_t(1) << 30;
constexpr int kOccurrenceLimit = 1 << 26;

const ZEMUnicodeString kInstanceOfTag = IS_INSTANCE_OF_S;

int ReadId(const ZEMLightXmlElementItf* element, int start) {
  int id = start;
  element->GetAttributeValue(ID_S).ConvertToNum(&id, "%d");
  return id;
}

}  // namespace

struct ZEMKovexParser::OccurrenceWalk {
  bool fileKeys = true;  // false: only count
  size_t keyTextBudget = kOccurrenceKeyTextBudget;
  int occurrenceLimit = kOccurrenceLimit;
  size_t keyChars = 0;
  int counter = 1;       // the first occurrence gets 2
  std::string stem;      // "urn:KOVEX:" + file path + "#"
  std::string key;       // key of the occurrence the walk stands on
  std::unordered_set<int> pathReferences;

  int Numbered() const { return counter - 1; }

  // Gives the current key the next number; false once a limit is reached.
  bool FileCurrentKey() {
    if (Numbered() >= occurrenceLimit) return false;
    if (fileKeys) {
      keyChars += key.size();
      if (keyChars > keyTextBudget) return false;
    }
    ++counter;
    if (!fileKeys) return true;
    int* number = new int(counter);
    if (!ZEMKovexImportUtilities::_OccurenceHashDico.Insert(ZEMUnicodeString(std::string(key)), number))
      delete number;
    return true;
  }
};

HRESULT ZEMKovexParser::NumberOccurences() {
  int numbered = 0;
  return NumberOccurencesWithin(kOccurrenceKeyTextBudget, kOccurrenceLimit, true, numbered);
}

HRESULT ZEMKovexParser::GetOccurenceCount(int& count) {
  count = 0;
  NumberOccurencesWithin(kOccurrenceKeyTextBudget, kOccurrenceLimit, false, count);
  return S_OK;
}

HRESULT ZEMKovexParser::NumberOccurencesWithin(size_t keyTextBudget, int occurrenceLimit, bool fileKeys,
                                               int& numbered) {
  OccurrenceWalk walk;
  walk.fileKeys = fileKeys;
  walk.keyTextBudget = keyTextBudget;
  walk.occurrenceLimit = occurrenceLimit;
  numbered = 0;

  int rootId = _ProductStructureRootReference ? ReadId(_ProductStructureRootReference, -1) : 0;
  if (!_Reference3DTable || rootId < 1) return E_FAIL;
  if (!_Instance3DTable) return S_OK;

  ZEMRawCollPV topInstances, unusedReps;
  if (FAILED(CollectReferenceChildren(rootId, false, topInstances, unusedReps))) return E_FAIL;

  walk.stem = URN_S.Utf8() + _FilePath.Utf8() + "#";
  walk.pathReferences.insert(rootId);
  HRESULT status = S_OK;
  for (int i = 1; i <= topInstances.Size() && status == S_OK; ++i) {
    auto* instance = static_cast<ZEMLightXmlElementItf*>(topInstances[i]);
    walk.key = walk.stem + instance->GetAttributeValue(ID_S).Utf8();
    if (!walk.FileCurrentKey())
      status = E_FAIL;
    else if (FAILED(NumberChildOccurences(ReadId(instance, 0), walk)))
      status = E_FAIL;
  }
  numbered = walk.Numbered();
  return status;
}

namespace {
struct OccurrenceFrame {
  std::vector<ZEMLightXmlElementItf*> children;
  size_t instance3DCount = 0;  // the first ones are Instance3D, the others InstanceRep
  size_t next = 0;
  size_t keyLength = 0;        // key of the occurrence whose children these are
  int referenceId = 0;
};
}  // namespace

HRESULT ZEMKovexParser::NumberChildOccurences(int instanceId, OccurrenceWalk& walk) {
  std::vector<OccurrenceFrame> stack;

  // Opens the children of the occurrence the walk stands on, unless its
  // reference is unknown, in another document, or already on the path.
  auto descend = [&](int id) {
    int referenceId = 0;
    if (FindInstancedReference(id, referenceId) != S_OK) return;
    if (walk.pathReferences.count(referenceId)) return;
    ZEMRawCollPV instance3Ds, instanceReps;
    CollectReferenceChildren(referenceId, true, instance3Ds, instanceReps);
    OccurrenceFrame frame;
    for (int i = 1; i <= instance3Ds.Size(); ++i) frame.children.push_back(static_cast<ZEMLightXmlElementItf*>(instance3Ds[i]));
    for (int i = 1; i <= instanceReps.Size(); ++i) frame.children.push_back(static_cast<ZEMLightXmlElementItf*>(instanceReps[i]));
    frame.instance3DCount = static_cast<size_t>(instance3Ds.Size());
    frame.keyLength = walk.key.size();
    frame.referenceId = referenceId;
    walk.pathReferences.insert(referenceId);
    stack.push_back(std::move(frame));
  };

  descend(instanceId);
  HRESULT status = S_OK;
  while (!stack.empty()) {
    OccurrenceFrame& frame = stack.back();
    if (frame.next == frame.children.size()) {
      walk.pathReferences.erase(frame.referenceId);
      walk.key.resize(frame.keyLength);
      stack.pop_back();
      continue;
    }
    size_t position = frame.next++;
    ZEMLightXmlElementItf* child = frame.children[position];
    bool isInstance3D = position < frame.instance3DCount;
    walk.key.resize(frame.keyLength);
    walk.key += ' ';
    walk.key += walk.stem;
    walk.key += child->GetAttributeValue(ID_S).Utf8();
    if (!walk.FileCurrentKey()) {
      status = E_FAIL;
      break;
    }
    // An InstanceRep occurrence is a leaf: nothing is instanced below a representation.
    if (isInstance3D) descend(ReadId(child, 0));
  }
  for (const OccurrenceFrame& frame : stack) walk.pathReferences.erase(frame.referenceId);
  return status;
}

HRESULT ZEMKovexParser::FindInstancedReference(int instanceId, int& referenceId) {
  auto* instance = ZEMLocateIdRecord<ZEMKovexIdEntry>(_Instance3DTable, instanceId);
  if (!instance || !instance->_Node) return E_FAIL;
  ZEMLightXmlElementItf* instanceOf = nullptr;
  if (ZEMFindFirstChild(*instance->_Node, kInstanceOfTag, instanceOf) != ZEMChildSearch::Found) return E_FAIL;

  int id = 0;
  ZEMUnicodeString file;
  ParseReference(instanceOf->GetValue(), id, file);
  if (!file.IsEmpty()) return S_FALSE;

  auto* reference = ZEMLocateIdRecord<ZEMKovexIdListEntry>(_Reference3DTable, id);
  if (!reference || !reference->_Node) return E_FAIL;
  int readId = ReadId(reference->_Node, -1);
  if (readId < 1) return E_FAIL;
  referenceId = readId;
  return S_OK;
}

HRESULT ZEMKovexParser::CollectReferenceChildren(int referenceId, bool withInstanceReps, ZEMRawCollPV& instance3Ds,
                                                 ZEMRawCollPV& instanceReps) {
  auto* reference = ZEMLocateIdRecord<ZEMKovexIdListEntry>(_Reference3DTable, referenceId);
  if (!reference) return E_FAIL;
  reference->_IdList.QuickSort();
  const ZEMRawCollint& ids = reference->_IdList;
  for (int i = 1; i <= ids.Size(); ++i) {
    auto* instance = ZEMLocateIdRecord<ZEMKovexIdEntry>(_Instance3DTable, ids[i]);
    if (instance && instance->_Node) instance3Ds.Append(instance->_Node);
  }
  if (!withInstanceReps || !_InstanceRepTable || instance3Ds.Size() == 0) return S_OK;
  for (int i = 1; i <= ids.Size(); ++i) {
    auto* instanceRep = ZEMLocateIdRecord<ZEMKovexIdEntry>(_InstanceRepTable, ids[i]);
    if (instanceRep && instanceRep->_Node) instanceReps.Append(instanceRep->_Node);
  }
  return S_OK;
}
