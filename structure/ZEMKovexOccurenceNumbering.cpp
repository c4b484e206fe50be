// Occurrence numbering: every path of instances from the root reference gets
// a number, filed under the path's key in the process-wide occurrence
// dictionary.
//
// A key is filed as the pair (key of the parent occurrence, instance token),
// so each occurrence costs one insert of a few bytes whatever its depth. The
// dictionary refuses a key already present: it keeps the number it was filed
// with first. The keys of an opening live until the last parser that
// numbered is destroyed (or longer, when the host keeps them), and
// ZEMKovexImportUtilities::ClearOccurences releases them all at once.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ZEMKovexInternal.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {
const ZEMUnicodeString kInstanceOfTag = IS_INSTANCE_OF_S;

int ReadId(const ZEMLightXmlElementItf* element, int start) {
  int id = start;
  element->GetAttributeValue(ID_S).ConvertToNum(&id, "%d");
  return id;
}

using Token = ZEMKovexOccurrenceDictionary::Token;

// The children of one reference as the walk needs them, gathered once per
// reference however many occurrences it has.
struct ReferenceChildren {
  struct Child {
    int instanceId = 0;
    Token token;
    int referenceId = 0;  // of an Instance3D whose reference is in this document, else 0
  };
  std::vector<Child> children;  // the Instance3D first, then the InstanceRep
  size_t instance3DCount = 0;
};
}  // namespace

struct ZEMKovexParser::OccurrenceWalk {
  bool fileKeys = true;  // false: only count
  ZEMKovexNumberingBudget budget;
  size_t maxKeyBytes = 0;  // the dictionary's bytes allowed by the budget
  int counter = 1;         // the first occurrence gets 2
  std::string stem;        // "urn:KOVEX:" + file path + "#"
  ZEMKovexOccurrenceDictionary* dictionary = nullptr;
  std::unordered_set<int> pathReferences;
  std::unordered_map<int, ReferenceChildren> childrenOf;
  size_t internedBytes = 0;
  NumberingStop stop = NumberingStop::None;

  int Numbered() const { return counter - 1; }

  Token MakeToken(const ZEMLightXmlElementItf& instance) {
    if (!fileKeys) return Token{};
    return dictionary->MakeToken(stem, instance.GetAttributeValue(ID_S).Utf8(), internedBytes);
  }

  // Gives (parent, token) the next number; false once a limit is reached.
  bool File(int32_t parent, Token token, int32_t& node) {
    if (Numbered() >= budget.occurrences) {
      stop = NumberingStop::Occurrences;
      return false;
    }
    if (fileKeys &&
        dictionary->File(parent, token, counter + 1, maxKeyBytes, node) ==
            ZEMKovexOccurrenceDictionary::Filing::OverBudget) {
      stop = NumberingStop::KeyBytes;
      return false;
    }
    ++counter;
    return true;
  }
};

HRESULT ZEMKovexParser::NumberOccurences() {
  ZEMKovexOccurrenceDictionary& dictionary = ZEMKovexImportUtilities::_OccurenceHashDico;
  auto lock = dictionary.Lock();
  if (!_NumberingAttached) {
    dictionary.Attach();
    _NumberingAttached = true;
  }
  int numbered = 0;
  NumberingStop stop = NumberingStop::None;
  ZEMKovexNumberingBudget budget = ZEMKovexImportUtilities::GetNumberingBudget();
  HRESULT status = NumberOccurencesWithin(budget, true, numbered, stop);
  _OccurencesNumbered = numbered;
  _NumberingRan = true;
  _NumberingStop = stop;
  if (stop != NumberingStop::None) {
    std::string detail = "occurrence numbering stopped after " + std::to_string(numbered) + " occurrences: ";
    if (stop == NumberingStop::Occurrences)
      detail += "the budget of " + std::to_string(budget.occurrences) + " occurrences was reached";
    else
      detail += "the budget of " + std::to_string(budget.keyBytes) + " key bytes was reached";
    ReportNumberingStop(ZEMUnicodeString(detail));
  }
  return status;
}

HRESULT ZEMKovexParser::GetOccurenceCount(int& count) {
  count = 0;
  NumberingStop stop = NumberingStop::None;
  static_cast<void>(NumberOccurencesWithin(ZEMKovexImportUtilities::GetNumberingBudget(), false, count, stop));
  return S_OK;
}

HRESULT ZEMKovexParser::GetOccurenceNumbering(int& numbered, bool& stopped) {
  numbered = _OccurencesNumbered;
  stopped = _NumberingStop != NumberingStop::None;
  return _NumberingRan ? S_OK : S_FALSE;
}

HRESULT ZEMKovexParser::NumberOccurencesWithin(const ZEMKovexNumberingBudget& budget, bool fileKeys, int& numbered,
                                               NumberingStop& stop) {
  OccurrenceWalk walk;
  walk.fileKeys = fileKeys;
  walk.budget = budget;
  numbered = 0;
  stop = NumberingStop::None;

  int rootId = _ProductStructureRootReference ? ReadId(_ProductStructureRootReference, -1) : 0;
  if (!_Reference3DTable || rootId < 1) return E_FAIL;
  if (!_Instance3DTable) return S_OK;

  ZEMRawCollPV topInstances, unusedReps;
  if (FAILED(CollectReferenceChildren(rootId, false, topInstances, unusedReps))) return E_FAIL;

  std::unique_lock<std::recursive_mutex> lock;
  if (fileKeys) {
    walk.dictionary = &ZEMKovexImportUtilities::_OccurenceHashDico;
    lock = walk.dictionary->Lock();
    size_t before = walk.dictionary->KeyBytes();
    walk.maxKeyBytes = before + budget.keyBytes < before ? SIZE_MAX : before + budget.keyBytes;
    size_t instances = static_cast<size_t>(_Instance3DTable->Size()) +
                       (_InstanceRepTable ? static_cast<size_t>(_InstanceRepTable->Size()) : 0);
    walk.dictionary->Reserve(std::min(instances, static_cast<size_t>(budget.occurrences)), walk.maxKeyBytes);
  }
  walk.stem = URN_S.Utf8() + _FilePath.Utf8() + "#";
  walk.pathReferences.insert(rootId);
  HRESULT status = S_OK;
  for (int i = 1; i <= topInstances.Size() && status == S_OK; ++i) {
    auto* instance = static_cast<ZEMLightXmlElementItf*>(topInstances[i]);
    int32_t node = -1;
    if (!walk.File(-1, walk.MakeToken(*instance), node))
      status = E_FAIL;
    else if (FAILED(NumberChildOccurences(ReadId(instance, 0), node, walk)))
      status = E_FAIL;
  }
  numbered = walk.Numbered();
  stop = walk.stop;
  return status;
}

namespace {
struct OccurrenceFrame {
  const ReferenceChildren* children = nullptr;
  size_t next = 0;
  int32_t node = -1;  // key of the occurrence whose children these are
  int referenceId = 0;
};
}  // namespace

HRESULT ZEMKovexParser::NumberChildOccurences(int instanceId, int32_t node, OccurrenceWalk& walk) {
  std::vector<OccurrenceFrame> stack;

  // The children of a reference, gathered on its first occurrence.
  auto childrenOf = [&](int referenceId) -> const ReferenceChildren& {
    auto known = walk.childrenOf.find(referenceId);
    if (known != walk.childrenOf.end()) return known->second;
    ReferenceChildren& gathered = walk.childrenOf[referenceId];
    ZEMRawCollPV instance3Ds, instanceReps;
    static_cast<void>(CollectReferenceChildren(referenceId, true, instance3Ds, instanceReps));
    gathered.instance3DCount = static_cast<size_t>(instance3Ds.Size());
    auto add = [&](void* element, bool isInstance3D) {
      auto* child = static_cast<ZEMLightXmlElementItf*>(element);
      ReferenceChildren::Child entry;
      entry.token = walk.MakeToken(*child);
      // An InstanceRep occurrence is a leaf: nothing is instanced below a representation.
      if (isInstance3D) {
        entry.instanceId = ReadId(child, 0);
        int childReference = 0;
        if (FindInstancedReference(entry.instanceId, childReference) == S_OK) entry.referenceId = childReference;
      }
      gathered.children.push_back(entry);
    };
    for (int i = 1; i <= instance3Ds.Size(); ++i) add(instance3Ds[i], true);
    for (int i = 1; i <= instanceReps.Size(); ++i) add(instanceReps[i], false);
    return gathered;
  };

  // Opens the children of the occurrence filed as node, an instance of
  // referenceId, unless its reference is unknown, in another document, or
  // already on the path.
  auto descend = [&](int referenceId, int32_t parentNode) {
    if (referenceId < 1 || walk.pathReferences.count(referenceId)) return;
    OccurrenceFrame frame;
    frame.children = &childrenOf(referenceId);
    frame.node = parentNode;
    frame.referenceId = referenceId;
    walk.pathReferences.insert(referenceId);
    stack.push_back(frame);
  };

  int topReference = 0;
  if (FindInstancedReference(instanceId, topReference) == S_OK) descend(topReference, node);
  HRESULT status = S_OK;
  while (!stack.empty()) {
    OccurrenceFrame& frame = stack.back();
    if (frame.next == frame.children->children.size()) {
      walk.pathReferences.erase(frame.referenceId);
      stack.pop_back();
      continue;
    }
    const ReferenceChildren::Child& child = frame.children->children[frame.next++];
    int32_t childNode = -1;
    if (!walk.File(frame.node, child.token, childNode)) {
      status = E_FAIL;
      break;
    }
    if (child.referenceId) descend(child.referenceId, childNode);
  }
  for (const OccurrenceFrame& frame : stack) walk.pathReferences.erase(frame.referenceId);
  return status;
}

HRESULT ZEMKovexParser::FindInstancedReference(int instanceId, int& referenceId) {
  auto* instance = ZEMFindRecord(_Instance3DTable, instanceId);
  if (!instance || !instance->_Node) return E_FAIL;
  ZEMLightXmlElementItf* instanceOf = nullptr;
  if (ZEMFindFirstChild(*instance->_Node, kInstanceOfTag, instanceOf) != ZEMChildSearch::Found) return E_FAIL;

  int id = 0;
  ZEMUnicodeString file;
  ParseReference(instanceOf->GetValue(), id, file);
  if (!file.IsEmpty()) return S_FALSE;

  auto* reference = ZEMFindRecord(_Reference3DTable, id);
  if (!reference || !reference->_Node) return E_FAIL;
  int readId = ReadId(reference->_Node, -1);
  if (readId < 1) return E_FAIL;
  referenceId = readId;
  return S_OK;
}

HRESULT ZEMKovexParser::CollectReferenceChildren(int referenceId, bool withInstanceReps, ZEMRawCollPV& instance3Ds,
                                                 ZEMRawCollPV& instanceReps) {
  auto* reference = ZEMFindRecord(_Reference3DTable, referenceId);
  if (!reference) return E_FAIL;
  reference->_IdList.QuickSort();
  const ZEMRawCollint& ids = reference->_IdList;
  for (int i = 1; i <= ids.Size(); ++i) {
    auto* instance = ZEMFindRecord(_Instance3DTable, ids[i]);
    if (instance && instance->_Node) instance3Ds.Append(instance->_Node);
  }
  if (!withInstanceReps || !_InstanceRepTable || instance3Ds.Size() == 0) return S_OK;
  for (int i = 1; i <= ids.Size(); ++i) {
    auto* instanceRep = ZEMFindRecord(_InstanceRepTable, ids[i]);
    if (instanceRep && instanceRep->_Node) instanceReps.Append(instanceRep->_Node);
  }
  return S_OK;
}
