/*
 * Puts query after query to a parser and drops the answers, keeping only what leads to further
 * queries: element pointers, identifiers and URNs. One pass follows the product structure from its
 * root, a second takes the identifiers found in four sections, a third goes through the alternate
 * views, and default session properties, if found, are applied last. Element pointers are
 * borrowed, apart from copied representations, while matrices, vectors and byte buffers are freed
 * soon after the call that filled them. Budgets and list caps bound the passes, which also ends
 * the walk when references lead back to themselves.
 */
#include "ZEMFuzzWalk.h"

#include <cstdlib>
#include <vector>

#include "ZEMKovexDefaultSessionProperties.h"
#include "ZEMStatusNames.h"
#include "ZEMVizViewer.h"

// The walk asks every operation for what it answers and looks at no status
// on purpose: any answer is fine, only a crash, leak or hang is a finding.
#pragma GCC diagnostic ignored "-Wunused-result"

namespace {
// Keeps a hostile document from making one input take long: the walk looks
// at this many entities at most, and at this many items of each list.
constexpr int kEntityBudget = 256;
// Applies to each list separately, whereas the entity budget is one count that runs down over a
// whole pass.
constexpr int kListBudget = 64;

// Typed for each family of the parser's out-arrays, which are new[] blocks.
template <typename T>
void Forget(T*& array) {
  // Deleting null does nothing, so callers need not look at a status first; the reset to null lets
  // the same pointer go into the next query.
  delete[] array;
  array = nullptr;
}

void AskAttributes(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  ZEMUnicodeString text;
  parser.GetName(element, text);
  parser.GetDescription(element, text);
  parser.GetVersion(element, text);
  parser.GetExternalId(element, text);
  parser.GetEntityName(element, text);
  parser.GetEntityLocalID(element, text);
  ZEMListValZEMUnicodeString names, types, values;
  parser.GetUserDefinedAttributes(element, names, types, values);
}

// Also follows the link from a surface to its material: the text of the dressing element is tried
// as a material number and, if it converts, looked up.
void AskColorAndLines(ZEMKovexParser& parser, ZEMLightXmlElementItf* properties) {
  ZEMLightXmlElementItf* dressing = nullptr;
  parser.GetSurfaceAttributesElement(properties, &dressing);
  double r = 0, g = 0, b = 0, a = 0;
  if (dressing) {
    parser.GetColor(dressing, r, g, b, a);
    unsigned int materialId = 0;
    // Only a positive result counts as converted, so text that is not a number causes no material
    // lookup.
    if (dressing->GetValue().ConvertToNum(&materialId) > 0) {
      ZEMLightXmlElementItf* material = nullptr;
      parser.GetGraphicMaterialNode(materialId, &material);
    }
  }
  unsigned int lineType = 0;
  float thickness = 0;
  parser.GetLineAttributes(properties, r, g, b, lineType, thickness);
  unsigned char visible = 0, selectable = 0;
  parser.GetBehaviourAttributes(properties, visible, selectable);
}

void AskStyle(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  ZEMLightXmlElementItf* properties = nullptr;
  if (parser.GetGraphicPropertiesNode(element, &properties) != S_OK || !properties) return;
  AskColorAndLines(parser, properties);
}

// These buffers come from malloc, unlike the parser's new[] arrays, so they go to free and not to
// Forget. Each is freed only on S_OK, and the pointer is set back to null so that no query starts
// with the freed address of the one before.
void AskBuffers(ZEMKovexParser& parser, ZEMLightXmlElementItf* referenceRep) {
  char* buffer = nullptr;
  unsigned int length = 0;
  ZEMUnicodeString type;
  if (parser.GetGeometricRepresentationBuffer(referenceRep, &buffer, length, type) == S_OK) std::free(buffer);
  buffer = nullptr;
  if (parser.GetDrawingRepresentationBuffer(referenceRep, &buffer, length) == S_OK) std::free(buffer);
  buffer = nullptr;
  if (parser.Get3DVarnRepresentationFromReferenceRep(referenceRep, &buffer, length) == S_OK) std::free(buffer);
  buffer = nullptr;
  ZEMUnicodeString urn;
  // The URN the parser reports is handed straight back to it, which reaches the same kind of
  // buffer by a second route; an empty URN is not asked for.
  parser.GetRepresentationUrn(referenceRep, urn);
  if (!urn.IsEmpty() && parser.GetRepBufferFromUrn(urn, &buffer, length, type) == S_OK) std::free(buffer);
}

// A representation handed out as a copy of another document's element
// belongs to the caller.
void AskLocation(HRESULT status, ZEMLightXmlElementItf* representation) {
  // The status alone decides ownership. With any other status the element is left untouched, since
  // deleting it here would take it from under its document.
  if (status == ZEM_S_COPIED_FROM_OTHER_DOCUMENT) delete representation;
}

void AskRepFormats(ZEMKovexParser& parser, ZEMLightXmlElementItf* referenceRep) {
  ZEMRawCollPV formats;
  parser.GetRepFormatsFromRepReference(referenceRep, &formats);
  // These collections count from 1, so the last valid index is Size() itself. A list of 100
  // formats is asked for items 1 to 64.
  for (int f = 1; f <= formats.Size() && f <= kListBudget; ++f) {
    auto* format = static_cast<ZEMLightXmlElementItf*>(formats[f]);
    ZEMLightXmlElementItf* representation = nullptr;
    AskLocation(parser.GetRepresentationFromRepFormat(format, &representation), representation);
    char* buffer = nullptr;
    unsigned int length = 0;
    if (parser.Get3DVarnRepresentationFromRepFormat(format, &buffer, length) == S_OK) std::free(buffer);
  }
}

void AskAspects(ZEMKovexParser& parser, ZEMLightXmlElementItf* referenceRep) {
  ZEMRawCollPV aspects;
  parser.GetAspectListFromReferenceRep(referenceRep, &aspects);
  for (int i = 1; i <= aspects.Size() && i <= kListBudget; ++i) {
    auto* aspect = static_cast<ZEMLightXmlElementItf*>(aspects[i]);
    ZEMLightXmlElementItf* properties = nullptr;
    if (parser.GetGraphicPropertiesNodeFromSubElementGPAspect(aspect, &properties) == S_OK && properties)
      AskColorAndLines(parser, properties);
    ZEMRawCollint elementIds;
    parser.GetElementIDListFromSubElementGPAspect(aspect, elementIds);
  }
}

// Asks the instance first and then the reference behind it, where the buffers, formats and aspects
// are found.
void AskRepresentation(ZEMKovexParser& parser, ZEMLightXmlElementItf* instanceRep) {
  AskAttributes(parser, instanceRep);
  AskStyle(parser, instanceRep);
  ZEMLightXmlElementItf* referenceRep = nullptr;
  ZEMUnicodeString file;
  int id = 0;
  // The pointer, not the status, tells whether there is a reference to go on with; that is why it
  // starts as null.
  parser.GetReferenceRepFromInstanceRep(instanceRep, &referenceRep, file, id);
  if (!referenceRep) return;
  AskAttributes(parser, referenceRep);
  AskStyle(parser, referenceRep);
  ZEMUnicodeString discipline, usage, nature;
  parser.GetRepresentationDelegation(referenceRep, discipline, usage, nature);
  ZEMLightXmlElementItf* representation = nullptr;
  AskLocation(parser.GetRepresentationFromReferenceRep(referenceRep, &representation), representation);
  AskBuffers(parser, referenceRep);
  AskRepFormats(parser, referenceRep);
  AskAspects(parser, referenceRep);
}

// Adds the reference this instance points to at the end of references, which is the queue WalkTree
// is still working through.
void AskInstance(ZEMKovexParser& parser, ZEMLightXmlElementItf* instance,
                 std::vector<ZEMLightXmlElementItf*>& references) {
  AskAttributes(parser, instance);
  AskStyle(parser, instance);
  double* matrix = nullptr;
  // The double and the float overload are both asked, and each hands out its own new[] block.
  parser.GetInstanceMatrix(instance, &matrix);
  Forget(matrix);
  float* floats = nullptr;
  parser.GetInstanceMatrix(instance, &floats);
  Forget(floats);
  int instanceId = 0;
  // With no status check, the lookups below are also made with 0 when the parser supplies no
  // identifier.
  parser.GetEntityLocalID(instance, instanceId);
  ZEMLightXmlElementItf* byId = nullptr;
  parser.GetInstance3DFromLocalID(instanceId, &byId);
  ZEMLightXmlElementItf* instanced = nullptr;
  parser.GetReference3DFromInstance3D(instanceId, &instanced);
  ZEMUnicodeString file;
  int externalId = 0;
  // Cleared so that the pointer queued below can come only from the second overload, not from the
  // answer of the first.
  instanced = nullptr;
  parser.GetReference3DFromInstance3D(instanceId, &instanced, file, externalId);
  // Queued without a check for duplicates: a reference with two instances is walked twice, and a
  // cycle goes on until the budget is used up.
  if (instanced) references.push_back(instanced);
}

// The product tree from the root reference, breadth first, within budget.
void WalkTree(ZEMKovexParser& parser) {
  ZEMLightXmlElementItf* root = nullptr;
  parser.GetProductStructureRootReference(&root);
  std::vector<ZEMLightXmlElementItf*> references;
  if (root) references.push_back(root);
  int budget = kEntityBudget;
  // References, instances and representation instances draw on the same budget. A root with 10
  // instances and 2 representations takes it from 256 to 246, then 244, then 243 as the outer loop
  // steps on. The inner loops can bring it to 0 and the outer step to -1, hence the test for
  // greater than 0.
  for (size_t next = 0; next < references.size() && budget > 0; ++next, --budget) {
    // Copied out by index because AskInstance may grow the vector, which would invalidate an
    // iterator or a reference into it.
    ZEMLightXmlElementItf* reference = references[next];
    AskAttributes(parser, reference);
    AskStyle(parser, reference);
    int referenceId = 0;
    parser.GetEntityLocalID(reference, referenceId);
    ZEMLightXmlElementItf* byId = nullptr;
    parser.GetReference3DFromLocalID(referenceId, &byId);
    ZEMRawCollPV instances;
    parser.GetInstancesFromReference3D(referenceId, &instances);
    for (int i = 1; i <= instances.Size() && budget > 0; ++i, --budget)
      AskInstance(parser, static_cast<ZEMLightXmlElementItf*>(instances[i]), references);
    ZEMRawCollPV repInstances;
    parser.GetRepInstancesFromReference3D(reference, &repInstances);
    for (int i = 1; i <= repInstances.Size() && budget > 0; ++i, --budget)
      AskRepresentation(parser, static_cast<ZEMLightXmlElementItf*>(repInstances[i]));
  }
}

// Every identifier the sections hold, asked of each lookup by number.
void WalkIdentifiers(ZEMKovexParser& parser) {
  // Captured by reference, so the four sections share one budget and a long first section leaves
  // less for the later ones.
  int budget = kEntityBudget;
  auto askSection = [&](ZEMLightXmlElementItf* section) {
    if (!section) return;
    ZEMXmlPosition position = section->GetFirstChildPosition();
    while (position && budget-- > 0) {
      // Moves position on as well, so it has to run before any continue; otherwise the loop would
      // stay on the same child. A null child still costs one unit of budget.
      ZEMLightXmlElementItf* child = section->GetNextChild(position);
      if (!child) continue;
      unsigned int id = 0;
      // Children whose id does not convert to a number are passed over, as there is nothing to
      // look up.
      if (child->GetAttributeValue("id").ConvertToNum(&id) <= 0) continue;
      ZEMLightXmlElementItf* found = nullptr;
      parser.GetRepresentationNode(id, &found);
      parser.GetSpecificExtensionNode(id, &found);
      parser.GetGraphicMaterialNode(id, &found);
      // An id above the int range turns negative, for example 4294967295 into -1, so the signed
      // lookups get negative numbers too.
      int signedId = static_cast<int>(id);
      parser.GetInstanceRepFromLocalID(signedId, &found);
      // The lookups above share this pointer; clearing it keeps their answers from being taken for
      // a reference representation.
      found = nullptr;
      if (parser.GetReferenceRepFromLocalID(signedId, &found) == S_OK && found) AskBuffers(parser, found);
    }
  };
  ZEMLightXmlElementItf* section = nullptr;
  parser.GetGeometricRepresentationSetNode(&section);
  askSection(section);
  // Cleared before each lookup, so that a section that is not found is skipped and the previous
  // one is not walked again.
  section = nullptr;
  parser.GetSpecificExtensionSetNode(&section);
  askSection(section);
  section = nullptr;
  parser.GetGraphicMaterialSetNode(&section);
  askSection(section);
  section = nullptr;
  parser.GetProductStructureNode(&section);
  askSection(section);
}

void AskViewpoint(ZEMKovexParser& parser, ZEMLightXmlElementItf* view) {
  ZEMLightXmlElementItf* viewpoint = nullptr;
  HRESULT kind = parser.GetAlternateViewViewpoint(view, &viewpoint);
  if (!viewpoint) return;
  float *position = nullptr, *sight = nullptr, *right = nullptr, *up = nullptr;
  float target = 0, nearPlane = 0, farPlane = 0, angle = 0;
  // Either kind goes through both readers, so each reader gets perspective and parallel viewpoints
  // alike. The custom matrices further down are asked for whatever the kind.
  if (kind == ZEM_S_PERSPECTIVE_VIEWPOINT || kind == ZEM_S_PARALLEL_VIEWPOINT) {
    parser.GetConicViewpointData(viewpoint, &position, &sight, &right, &up, target, nearPlane, farPlane, angle);
    // Freed between the two readers because both fill the same four pointers; the second would
    // otherwise overwrite the first one's blocks and leak them.
    Forget(position), Forget(sight), Forget(right), Forget(up);
    parser.GetCylindricViewpointData(viewpoint, &position, &sight, &right, &up, target, nearPlane, farPlane,
                                     angle);
    Forget(position), Forget(sight), Forget(right), Forget(up);
  }
  float *viewMatrix = nullptr, *projection = nullptr;
  parser.GetCustomViewpointData(viewpoint, &viewMatrix, &projection);
  Forget(viewMatrix), Forget(projection);
}

void WalkViews(ZEMKovexParser& parser) {
  ZEMRawCollint numbers;
  parser.GetAlternateViewList(numbers);
  // A smaller cap than for other lists, because each view has a list of its own: 16 views with 64
  // occurrences make at most 1024 property lookups.
  for (int v = 1; v <= numbers.Size() && v <= 16; ++v) {
    ZEMLightXmlElementItf* view = nullptr;
    ZEMUnicodeString name, description;
    if (parser.GetAlternateView(numbers[v], &view, name, description) != S_OK || !view) continue;
    AskViewpoint(parser, view);
    ZEMRawCollint occurrences;
    parser.GetOccurenceIdList(view, occurrences);
    for (int o = 1; o <= occurrences.Size() && o <= kListBudget; ++o) {
      ZEMLightXmlElementItf* property = nullptr;
      if (parser.GetAlternateViewProperty(view, occurrences[o], &property) != S_OK || !property) continue;
      double* position = nullptr;
      ZEMLightXmlElementItf* properties = nullptr;
      ZEMUnicodeString alternate;
      parser.GetAlternateViewPropertyData(property, &position, &properties, alternate);
      // Freed whether or not graphic properties came with it, since the two answers are
      // independent.
      Forget(position);
      if (properties) AskColorAndLines(parser, properties);
    }
  }
}
}  // namespace

// Each stack entry holds an element and the position of its next child. For a root with children A
// and B, where A has a child A1, the order is root, A, A1, B; a budget of 3 stops after A1. The
// visitor must not delete or detach elements, because the walk goes on using the visited element
// and its ancestors.
void ZEMFuzzForEachElement(ZEMLightXmlElementItf* root, int budget,
                           const std::function<void(ZEMLightXmlElementItf&)>& visit) {
  if (!root) return;
  // Explicit stack: a document may nest deeper than the call stack goes.
  std::vector<std::pair<ZEMLightXmlElementItf*, ZEMXmlPosition>> stack;
  visit(*root);
  --budget;
  stack.emplace_back(root, root->GetFirstChildPosition());
  while (!stack.empty() && budget > 0) {
    // Bound by reference so that GetNextChild moves the position stored in the stack. The
    // emplace_back at the end of the loop may move the entries, so both names are bound anew on
    // each pass and not used after it.
    auto& [element, position] = stack.back();
    if (!position) {
      stack.pop_back();
      continue;
    }
    ZEMLightXmlElementItf* child = element->GetNextChild(position);
    // The position has already moved on, so a null child is skipped without using budget or being
    // visited twice.
    if (!child) continue;
    visit(*child);
    --budget;
    stack.emplace_back(child, child->GetFirstChildPosition());
  }
}

void ZEMFuzzApplySessionProperties(ZEMLightXmlElementItf* element) {
  ZEMBaseUnknown* object = nullptr;
  if (ZEMCreateLateTypeInstance(ZEM_KOVEX_DEFAULT_SESSION_PROPERTIES_LATE_TYPE, &object) != S_OK || !object) return;
  void* found = nullptr;
  if (object->QueryInterface(IID_ZEMIKovexUnstream, &found) == S_OK && found) {
    // The void pointer is read as a ZEMBaseUnknown first and then cast down, which leaves any
    // address adjustment between the two types to the compiler.
    auto* unstream = static_cast<ZEMIKovexUnstream*>(static_cast<ZEMBaseUnknown*>(found));
    ZEMVizViewer viewer;
    // Selected before the first unstream call and deselected before this block ends, because the
    // viewer lives on the stack and a selection left behind would dangle.
    ZEMVizViewer::SetSelectedViewer(&viewer);
    ZEMBaseUnknown* result = nullptr;
    unstream->Unstream(element, nullptr, &result);
    if (result) result->Release();
    unstream->UnstreamInto(element, nullptr);
    ZEMBaseUnknown* representation = nullptr;
    unstream->UnstreamTechnoRep(element, &representation);
    if (representation) representation->Release();
    // Read while the viewer still exists and after the three unstream calls, so that the reads run
    // on the state those calls leave. Either light may be null.
    float r = 0, g = 0, b = 0;
    viewer.GetBackgroundColor(r, g, b);
    for (ZEM3DLightSourceRep* light : {viewer.GetFirstLightSourceRep(), viewer.GetSecondLightSourceRep()})
      if (light) light->GetIntensity();
    ZEMVizViewer::SetSelectedViewer(nullptr);
    // Gives back the reference from QueryInterface; the one from the creation is released
    // separately below, also when the interface was not found.
    unstream->Release();
  }
  object->Release();
}

// Expects no successful open: ZEMFuzzOpenAndWalk calls it whatever InitParsing returned, so the
// queries also run on a parser that failed to open its input.
void ZEMFuzzWalkParser(ZEMKovexParser& parser) {
  ZEMLightXmlElementItf* node = nullptr;
  parser.GetKovexRootNode(&node);
  parser.GetDefaultViewNode(&node);
  parser.GetGraphicMaterialSetNode(&node);
  parser.GetSpecificExtensionSetNode(&node);
  unsigned short major = 0, minor = 0;
  parser.GetKovexSchemaVersion(major, minor);
  ZEMUnicodeString path;
  parser.GetFilePath(path);
  parser.GetFailureDetail(path);
  int references = 0, instances = 0, referenceReps = 0, instanceReps = 0;
  parser.GetEntityCounts(references, instances, referenceReps, instanceReps);
  bool checked = false, certified = false;
  parser.GetIntegrityOutcome(checked, certified);
  bool hasCertificate = false, hasKovexEntry = false;
  int64_t certificateTime = 0, newestEntryTime = 0;
  parser.GetIntegrityTimes(hasCertificate, certificateTime, hasKovexEntry, newestEntryTime);
  parser.CheckIntegrityCertificat();
  int occurrences = 0;
  parser.GetOccurenceCount(occurrences);
  WalkTree(parser);
  WalkIdentifiers(parser);
  WalkViews(parser);
  // Asked a second time because the passes in between may have changed the detail.
  parser.GetFailureDetail(path);
  // Cleared because node still holds an answer from the start of the walk, and only a
  // session-properties node may go on to be applied.
  node = nullptr;
  if (parser.GetDefaultSessionPropertiesNode(&node) == S_OK && node) ZEMFuzzApplySessionProperties(node);
}

void ZEMFuzzOpenAndWalk(const ZEMUnicodeString& path) {
  ZEMKovexParser* parser = new ZEMKovexParser;
  static_cast<void>(parser->InitParsing(path));
  ZEMFuzzWalkParser(*parser);
  // The parser is created on the heap and ended through Release, not delete, as its lifetime is
  // reference counted. No element pointer from the walk is used past this point.
  parser->Release();
}
