#include "ZEMFuzzWalk.h"

#include <cstdlib>
#include <vector>

// The walk asks every operation for what it answers and looks at no status
// on purpose: any answer is fine, only a crash, leak or hang is a finding.
#pragma GCC diagnostic ignored "-Wunused-result"

namespace {
// Keeps a hostile document from making one input take long: the walk looks
// at this many entities at most.
constexpr int kEntityBudget = 256;

void AskAttributes(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  ZEMUnicodeString text;
  parser.GetName(element, text);
  parser.GetDescription(element, text);
  parser.GetVersion(element, text);
  parser.GetExternalId(element, text);
  parser.GetEntityName(element, text);
  ZEMListValZEMUnicodeString names, types, values;
  parser.GetUserDefinedAttributes(element, names, types, values);
}

void AskStyle(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  ZEMLightXmlElementItf* properties = nullptr;
  if (parser.GetGraphicPropertiesNode(element, &properties) != S_OK || !properties) return;
  ZEMLightXmlElementItf* dressing = nullptr;
  parser.GetSurfaceAttributesElement(properties, &dressing);
  double r = 0, g = 0, b = 0, a = 0;
  if (dressing) parser.GetColor(dressing, r, g, b, a);
  unsigned int lineType = 0;
  float thickness = 0;
  parser.GetLineAttributes(properties, r, g, b, lineType, thickness);
  unsigned char visible = 0, selectable = 0;
  parser.GetBehaviourAttributes(properties, visible, selectable);
}

void AskRepresentation(ZEMKovexParser& parser, ZEMLightXmlElementItf* instanceRep) {
  ZEMLightXmlElementItf* referenceRep = nullptr;
  ZEMUnicodeString file;
  int id = 0;
  parser.GetReferenceRepFromInstanceRep(instanceRep, &referenceRep, file, id);
  if (!referenceRep) return;
  AskAttributes(parser, referenceRep);
  char* buffer = nullptr;
  unsigned int length = 0;
  ZEMUnicodeString type;
  parser.GetGeometricRepresentationBuffer(referenceRep, &buffer, length, type);
  std::free(buffer);
  buffer = nullptr;
  parser.GetDrawingRepresentationBuffer(referenceRep, &buffer, length);
  std::free(buffer);
  buffer = nullptr;
  parser.Get3DVarnRepresentationFromReferenceRep(referenceRep, &buffer, length);
  std::free(buffer);
  ZEMRawCollPV aspects;
  parser.GetAspectListFromReferenceRep(referenceRep, &aspects);
}

// The product tree from the root reference, breadth first, within budget.
void WalkTree(ZEMKovexParser& parser) {
  ZEMLightXmlElementItf* root = nullptr;
  parser.GetProductStructureRootReference(&root);
  std::vector<ZEMLightXmlElementItf*> references;
  if (root) references.push_back(root);
  int budget = kEntityBudget;
  for (size_t next = 0; next < references.size() && budget > 0; ++next, --budget) {
    ZEMLightXmlElementItf* reference = references[next];
    AskAttributes(parser, reference);
    AskStyle(parser, reference);
    int referenceId = 0;
    parser.GetEntityLocalID(reference, referenceId);
    ZEMRawCollPV instances;
    parser.GetInstancesFromReference3D(referenceId, &instances);
    for (int i = 1; i <= instances.Size() && budget > 0; ++i, --budget) {
      auto* instance = static_cast<ZEMLightXmlElementItf*>(instances[i]);
      AskAttributes(parser, instance);
      double* matrix = nullptr;
      parser.GetInstanceMatrix(instance, &matrix);
      delete[] matrix;
      int instanceId = 0;
      parser.GetEntityLocalID(instance, instanceId);
      ZEMLightXmlElementItf* instanced = nullptr;
      ZEMUnicodeString file;
      int externalId = 0;
      parser.GetReference3DFromInstance3D(instanceId, &instanced, file, externalId);
      if (instanced) references.push_back(instanced);
    }
    ZEMRawCollPV repInstances;
    parser.GetRepInstancesFromReference3D(reference, &repInstances);
    for (int i = 1; i <= repInstances.Size() && budget > 0; ++i, --budget)
      AskRepresentation(parser, static_cast<ZEMLightXmlElementItf*>(repInstances[i]));
  }
}

void AskViewpoint(ZEMKovexParser& parser, ZEMLightXmlElementItf* view) {
  ZEMLightXmlElementItf* viewpoint = nullptr;
  HRESULT kind = parser.GetAlternateViewViewpoint(view, &viewpoint);
  if (!viewpoint) return;
  float *position = nullptr, *sight = nullptr, *right = nullptr, *up = nullptr;
  float target = 0, nearPlane = 0, farPlane = 0, angle = 0;
  if (kind == 18)
    parser.GetConicViewpointData(viewpoint, &position, &sight, &right, &up, target, nearPlane, farPlane, angle);
  if (kind == 19)
    parser.GetCylindricViewpointData(viewpoint, &position, &sight, &right, &up, target, nearPlane, farPlane, angle);
  delete[] position;
  delete[] sight;
  delete[] right;
  delete[] up;
  float *viewMatrix = nullptr, *projection = nullptr;
  if (kind == 17) parser.GetCustomViewpointData(viewpoint, &viewMatrix, &projection);
  delete[] viewMatrix;
  delete[] projection;
}

void WalkViews(ZEMKovexParser& parser) {
  ZEMRawCollint numbers;
  parser.GetAlternateViewList(numbers);
  for (int v = 1; v <= numbers.Size() && v <= 16; ++v) {
    ZEMLightXmlElementItf* view = nullptr;
    ZEMUnicodeString name, description;
    if (parser.GetAlternateView(numbers[v], &view, name, description) != S_OK || !view) continue;
    AskViewpoint(parser, view);
    ZEMRawCollint occurrences;
    parser.GetOccurenceIdList(view, occurrences);
    for (int o = 1; o <= occurrences.Size() && o <= 64; ++o) {
      ZEMLightXmlElementItf* property = nullptr;
      if (parser.GetAlternateViewProperty(view, occurrences[o], &property) != S_OK || !property) continue;
      double* position = nullptr;
      ZEMLightXmlElementItf* properties = nullptr;
      ZEMUnicodeString alternate;
      parser.GetAlternateViewPropertyData(property, &position, &properties, alternate);
      delete[] position;
    }
  }
}
}  // namespace

void ZEMFuzzWalkParser(ZEMKovexParser& parser) {
  ZEMLightXmlElementItf* node = nullptr;
  parser.GetKovexRootNode(&node);
  parser.GetDefaultSessionPropertiesNode(&node);
  parser.GetDefaultViewNode(&node);
  parser.GetGraphicMaterialSetNode(&node);
  parser.GetSpecificExtensionSetNode(&node);
  unsigned short major = 0, minor = 0;
  parser.GetKovexSchemaVersion(major, minor);
  ZEMUnicodeString path;
  parser.GetFilePath(path);
  WalkTree(parser);
  WalkViews(parser);
}
