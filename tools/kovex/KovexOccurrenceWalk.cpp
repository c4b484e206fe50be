// The occurrence walk and the cycle search of the reference graph, both on
// explicit stacks so that any depth of nesting is walked.
#include "KovexOccurrenceWalk.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

// Expands the instances below a root into occurrences for a visitor, and finds the instances that
// lead a reference back into itself. Both searches step through a stack of entries, each with one
// reference's instances and a cursor, and both ask Resolve which reference an instance leads to.
// The walk forgets a reference when its frame is popped, so one used in two places is expanded
// twice. The cycle search keeps its marks and enters a reference once.
KovexEntity KovexDescribeEntity(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  KovexEntity entity;
  ZEMUnicodeString name;
  static_cast<void>(parser.GetEntityLocalID(element, entity.id));
  static_cast<void>(parser.GetEntityName(element, name));
  entity.name = name.Utf8();
  return entity;
}

namespace {

// The instances a reference aggregates, with the path state of its expansion.
struct Frame {
  int referenceId = -1;
  long long occurrence = -1;  // the occurrence that expanded it, -1 for the root
  ZEMRawCollPV instances;
  // Counts from 1, as the collection does: with two instances the cursor reads 1 and 2, and at 3
  // the frame is finished.
  int next = 1;
};

// Fills the occurrence of an instance and answers the reference to expand below it, or null.
ZEMLightXmlElementItf* Resolve(ZEMKovexParser& parser, ZEMLightXmlElementItf* instance, KovexOccurrence& occurrence) {
  occurrence.instanceElement = instance;
  occurrence.instance = KovexDescribeEntity(parser, instance);
  ZEMLightXmlElementItf* reference = nullptr;
  ZEMUnicodeString file;
  int externalId = -1;
  HRESULT status = parser.GetReference3DFromInstance3D(occurrence.instance.id, &reference, file, externalId);
  // The instance is already described here, so the visitor still gets it, with target left at
  // Unresolved.
  if (FAILED(status)) return nullptr;
  // Tested before the reference: a file name ends the branch here, whatever reference came with
  // it.
  if (!file.IsEmpty()) {
    occurrence.target = KovexOccurrence::Target::External;
    occurrence.externalFile = file.Utf8();
    occurrence.externalId = externalId;
    return nullptr;
  }
  if (!reference) {
    occurrence.target = KovexOccurrence::Target::NoReference;
    return nullptr;
  }
  occurrence.target = KovexOccurrence::Target::Local;
  occurrence.referenceElement = reference;
  occurrence.reference = KovexDescribeEntity(parser, reference);
  return reference;
}

}  // namespace

bool KovexWalkOccurrences(ZEMKovexParser& parser, int rootId, const KovexWalkLimits& limits,
                          const std::function<void(const KovexOccurrence&)>& visit) {
  // Frames are held by pointer, so a push that grows the vector leaves each frame and its
  // collection where it is.
  std::vector<std::unique_ptr<Frame>> stack;
  std::unordered_set<int> onPath;
  auto push = [&](int referenceId, long long occurrence) {
    auto frame = std::make_unique<Frame>();
    frame->referenceId = referenceId;
    frame->occurrence = occurrence;
    static_cast<void>(parser.GetInstancesFromReference3D(referenceId, &frame->instances));
    onPath.insert(referenceId);
    stack.push_back(std::move(frame));
  };
  push(rootId, -1);

  long long visited = 0;
  while (!stack.empty()) {
    Frame& top = *stack.back();
    if (top.next > top.instances.Size()) {
      // Leaving the path lets a sibling branch use the same reference without being marked as a
      // cycle.
      onPath.erase(top.referenceId);
      stack.pop_back();
      continue;
    }
    auto* instance = static_cast<ZEMLightXmlElementItf*>(top.instances[top.next++]);
    // Tested only once a further instance is at hand: with a budget of 3, a tree of exactly 3
    // occurrences answers true and a fourth makes it false.
    if (visited >= limits.maxOccurrences) return false;

    KovexOccurrence occurrence;
    occurrence.index = visited++;
    occurrence.parent = top.occurrence;
    occurrence.depth = static_cast<int>(stack.size());
    // A null instance is still visited and counted, with its entity fields at their defaults.
    ZEMLightXmlElementItf* reference = instance ? Resolve(parser, instance, occurrence) : nullptr;
    occurrence.cycle = reference && onPath.count(occurrence.reference.id) > 0;
    visit(occurrence);
    // With maxDepth 2, occurrences at depth 1 are expanded and those at depth 2 are visited but
    // not expanded.
    bool deeper = limits.maxDepth <= 0 || occurrence.depth < limits.maxDepth;
    if (reference && !occurrence.cycle && deeper) push(occurrence.reference.id, occurrence.index);
  }
  return true;
}

bool KovexReadInstanceMatrix(ZEMKovexParser& parser, ZEMLightXmlElementItf* instance, double matrix[12]) {
  double* read = nullptr;
  HRESULT status = parser.GetInstanceMatrix(instance, &read);
  bool found = SUCCEEDED(status) && read;
  for (int i = 0; found && i < 12; ++i) matrix[i] = read[i];
  // The array is released here on every path; matrix is written only when the answer is true.
  delete[] read;
  return found;
}

std::vector<ZEMLightXmlElementItf*> KovexStructureChildren(ZEMKovexParser& parser, const char* tag) {
  std::vector<ZEMLightXmlElementItf*> children;
  ZEMLightXmlElementItf* structure = nullptr;
  static_cast<void>(parser.GetProductStructureNode(&structure));
  ZEMUnicodeString wanted(tag);
  // GetNextChild moves position on, so the loop has no step of its own; without a structure node
  // the result is empty.
  for (ZEMXmlPosition position = structure ? structure->GetFirstChildPosition() : nullptr; position;) {
    ZEMLightXmlElementItf* child = structure->GetNextChild(position);
    if (child && child->GetTag() == wanted) children.push_back(child);
  }
  return children;
}

namespace {

// A reference with no mark has not been entered yet.
enum class Mark { OnPath, Done };

struct CycleSearch {
  ZEMKovexParser& parser;
  std::unordered_map<int, Mark> marks;
  std::vector<KovexCycleEdge> cycles;

  // Depth first from one reference; an instance whose reference is on the path closes a cycle.
  void From(ZEMLightXmlElementItf* start, bool fromRoot) {
    struct Step {
      KovexEntity reference;
      ZEMRawCollPV instances;
      int next = 1;
    };
    std::vector<std::unique_ptr<Step>> stack;
    auto enter = [&](const KovexEntity& reference) {
      auto step = std::make_unique<Step>();
      step->reference = reference;
      static_cast<void>(parser.GetInstancesFromReference3D(reference.id, &step->instances));
      marks[reference.id] = Mark::OnPath;
      stack.push_back(std::move(step));
    };
    enter(KovexDescribeEntity(parser, start));
    while (!stack.empty()) {
      Step& top = *stack.back();
      if (top.next > top.instances.Size()) {
        // Done outlasts the pop: if B and C both instantiate D, the second arrival neither enters
        // D again nor reports a cycle.
        marks[top.reference.id] = Mark::Done;
        stack.pop_back();
        continue;
      }
      auto* instance = static_cast<ZEMLightXmlElementItf*>(top.instances[top.next++]);
      if (!instance) continue;
      KovexOccurrence occurrence;
      ZEMLightXmlElementItf* reference = Resolve(parser, instance, occurrence);
      if (!reference) continue;
      auto mark = marks.find(occurrence.reference.id);
      if (mark == marks.end())
        enter(occurrence.reference);
      else if (mark->second == Mark::OnPath)
        cycles.push_back({top.reference, occurrence.instance, occurrence.reference, fromRoot});
    }
  }
};

}  // namespace

std::vector<KovexCycleEdge> KovexFindCycles(ZEMKovexParser& parser, int rootId) {
  CycleSearch search{parser, {}, {}};
  ZEMLightXmlElementItf* root = nullptr;
  // The root goes first, so that cycles it can reach are recorded with fromRoot true before the
  // second pass marks anything.
  if (SUCCEEDED(parser.GetReference3DFromLocalID(rootId, &root)) && root) search.From(root, true);
  for (ZEMLightXmlElementItf* reference : KovexStructureChildren(parser, "Reference3D")) {
    int id = -1;
    static_cast<void>(parser.GetEntityLocalID(reference, id));
    if (!search.marks.count(id)) search.From(reference, false);
  }
  return search.cycles;
}
