/*
 * Turns an XML element tree into a ZEMRep tree. ReadTree keeps the open nodes on a stack; for each
 * node ReadNodeLooks first settles colour and material, then the child meshes and nested nodes are
 * read in document order. Looks flow downwards, from the options to the root, from node to
 * sub-node and from node to face, and a level that names its own colour or material replaces the
 * inherited one. A refused material is noted in ZEMReadState and does not stop the walk, while
 * malformed content ends it and ZEMReadXML destroys the partial tree.
 */
#include "ZEMReadXML.h"

#include <new>
#include <vector>

#include "ZEMGraphicMaterial.h"
#include "ZEMVizMaterialXml.h"
#include "ZEMVizNumberText.h"
#include "ZEMVizXmlVocabulary.h"

namespace {

// What the faces of a node get when they name nothing themselves.
struct ZEMLooks {
  ZEMGraphicAttribute Attribute;
  ZEMGraphicMaterial* Material = nullptr;  // borrowed from a node or the options
};

// Shared by the whole walk. MaterialRefused is only ever raised, and turns the final S_OK into
// S_FALSE.
struct ZEMReadState {
  ZEMVizXMLStreamOptions& Options;
  bool MaterialRefused = false;
};

unsigned char ToByte(double component) {
  // Written as a negation so that a NaN also gives 0. Between the limits the added 0.5 rounds to
  // nearest: 0.5 becomes 127.5 + 0.5 = 128.
  if (!(component > 0.0)) return 0;
  if (component >= 1.0) return 255;
  return static_cast<unsigned char>(component * 255.0 + 0.5);
}

bool ReadColor(const ZEMLightXmlElementItf& element, ZEMGraphicAttribute& attribute) {
  double red, green, blue, alpha;
  if (FAILED(ZEMVizReadColor(element, red, green, blue, alpha))) return false;
  attribute.Red = ToByte(red);
  attribute.Green = ToByte(green);
  attribute.Blue = ToByte(blue);
  attribute.Alpha = ToByte(alpha);
  attribute.HasColor = 1;
  return true;
}

// Hands a material application to the options; a refusal leaves material as it was.
void ReadMaterialApplication(const ZEMLightXmlElementItf& element, ZEMReadState& state,
                             ZEMGraphicMaterialRef& material) {
  ZEMGraphicMaterial* decoded = nullptr;
  HRESULT status = state.Options.UnStreamMaterial(element, decoded);
  if (FAILED(status)) state.MaterialRefused = true;
  if (SUCCEEDED(status) && decoded) material = ZEMGraphicMaterialRef(decoded);
  // The reference wrapper has taken its own reference by now, so the one received from the options
  // is given back, also when a failing call still handed a material out.
  if (decoded) decoded->Release();
}

// The optional "count" attribute must agree with what the text holds.
bool CountAgrees(const ZEMLightXmlElementItf& element, size_t actual) {
  // An absent or empty attribute passes. What is counted depends on the caller: vertices for
  // positions and normals, triangles for a triangle list, indices for strips and fans.
  const ZEMUnicodeString& text = element.GetAttributeValue(ZEMVizXml::kCount);
  if (text.IsEmpty()) return true;
  uint32_t count = 0;
  return ZEMVizReadUnsigned(text.Utf8(), count) && count == actual;
}

// A list of x y z triples.
bool ReadTriples(const ZEMLightXmlElementItf& element, std::vector<float>& values) {
  ZEMVizNumberList list(element.GetValue().Utf8());
  values.reserve(list.MaxTokensLeft());
  float value = 0.0f;
  int read;
  while ((read = list.NextReal(value)) == 1) values.push_back(value);
  if (read < 0 || values.size() % 3 != 0) return false;
  values.shrink_to_fit();
  return CountAgrees(element, values.size() / 3);
}

bool ReadIndices(const ZEMLightXmlElementItf& element, size_t vertexCount, std::vector<uint32_t>& indices) {
  ZEMVizNumberList list(element.GetValue().Utf8());
  indices.reserve(list.MaxTokensLeft());
  uint32_t index = 0;
  int read;
  while ((read = list.NextIndex(index)) == 1) {
    // Checked here, so the triangles built from these lists never point outside the positions.
    if (index >= vertexCount) return false;
    indices.push_back(index);
  }
  return read == 0;
}

bool AppendTriangles(const ZEMLightXmlElementItf& element, size_t vertexCount, std::vector<uint32_t>& triangles) {
  std::vector<uint32_t> indices;
  if (!ReadIndices(element, vertexCount, indices) || indices.size() % 3 != 0) return false;
  if (!CountAgrees(element, indices.size() / 3)) return false;
  // Appended only after all checks have passed; a face may hold several lists, strips and fans,
  // which add up in one array.
  triangles.insert(triangles.end(), indices.begin(), indices.end());
  return true;
}

// A strip turns every other triangle round so that all keep the strip's winding.
bool AppendStrip(const ZEMLightXmlElementItf& element, size_t vertexCount, std::vector<uint32_t>& triangles) {
  std::vector<uint32_t> s;
  // Fewer than three indices make no triangle, and the unsigned size minus 2 below would wrap for
  // them.
  if (!ReadIndices(element, vertexCount, s) || s.size() < 3 || !CountAgrees(element, s.size())) return false;
  triangles.reserve(triangles.size() + 3 * (s.size() - 2));
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    bool even = i % 2 == 0;
    // Indices 5 6 7 8 give 5 6 7 for i = 0 and 7 6 8 for i = 1; without the swap the second
    // triangle would face the other way.
    triangles.insert(triangles.end(), {even ? s[i] : s[i + 1], even ? s[i + 1] : s[i], s[i + 2]});
  }
  return true;
}

bool AppendFan(const ZEMLightXmlElementItf& element, size_t vertexCount, std::vector<uint32_t>& triangles) {
  std::vector<uint32_t> f;
  if (!ReadIndices(element, vertexCount, f) || f.size() < 3 || !CountAgrees(element, f.size())) return false;
  triangles.reserve(triangles.size() + 3 * (f.size() - 2));
  // Each triangle shares the first index: 0 1 2 3 gives 0 1 2 and 0 2 3.
  for (size_t i = 1; i + 1 < f.size(); ++i) triangles.insert(triangles.end(), {f[0], f[i], f[i + 1]});
  return true;
}

bool ReadFace(const ZEMLightXmlElementItf& element, size_t vertexCount, const ZEMLooks& looks, ZEMReadState& state,
              ZEMRepFace& face) {
  // The inherited looks go in first; a colour or material application among the children then
  // overwrites them.
  face.Attribute = looks.Attribute;
  face.Material = ZEMGraphicMaterialRef(looks.Material);
  if (element.GetAttributeValue(ZEMVizXml::kVisible) == ZEMVizXml::kFalse) face.Attribute.Hidden = 1;
  ZEMXmlPosition position = element.GetFirstChildPosition();
  while (position) {
    const ZEMLightXmlElementItf* child = element.GetNextChild(position);
    if (!child) return false;
    const ZEMUnicodeString& tag = child->GetTag();
    bool ok = true;
    if (tag == ZEMVizXml::kTriangles)
      ok = AppendTriangles(*child, vertexCount, face.Triangles);
    else if (tag == ZEMVizXml::kStrip)
      ok = AppendStrip(*child, vertexCount, face.Triangles);
    else if (tag == ZEMVizXml::kFan)
      ok = AppendFan(*child, vertexCount, face.Triangles);
    else if (tag == ZEMVizXml::kColor)
      ok = ReadColor(*child, face.Attribute);
    else if (tag == ZEMVizXml::kMaterialApplication)
      ReadMaterialApplication(*child, state, face.Material);
    if (!ok) return false;
  }
  return true;
}

// Positions and normals first, wherever they stand, then the faces that index them.
bool ReadMesh(const ZEMLightXmlElementItf& element, const ZEMLooks& looks, ZEMReadState& state, ZEMRepMesh& mesh) {
  bool havePositions = false, haveNormals = false;
  ZEMXmlPosition position = element.GetFirstChildPosition();
  while (position) {
    const ZEMLightXmlElementItf* child = element.GetNextChild(position);
    if (!child) return false;
    if (child->GetTag() == ZEMVizXml::kPositions) {
      if (havePositions || !ReadTriples(*child, mesh.Positions)) return false;
      havePositions = true;
    } else if (child->GetTag() == ZEMVizXml::kNormals) {
      if (haveNormals || !ReadTriples(*child, mesh.Normals)) return false;
      haveNormals = true;
    }
  }
  // Normals, when present, must match the positions one for one. The face pass has to come after
  // this, as it takes its vertex count from the positions.
  if (!havePositions || (haveNormals && mesh.Normals.size() != mesh.Positions.size())) return false;
  position = element.GetFirstChildPosition();
  while (position) {
    const ZEMLightXmlElementItf* child = element.GetNextChild(position);
    if (!child || !(child->GetTag() == ZEMVizXml::kFace)) continue;
    mesh.Faces.emplace_back();
    if (!ReadFace(*child, mesh.GetVertexCount(), looks, state, mesh.Faces.back())) return false;
  }
  return true;
}

// The node's own colour and material, whichever child position they take;
// they become the looks its faces and sub-nodes inherit.
bool ReadNodeLooks(const ZEMLightXmlElementItf& element, ZEMRep& node, ZEMReadState& state, ZEMLooks& looks) {
  node.SetName(element.GetAttributeValue(ZEMVizXml::kName));
  ZEMGraphicAttribute own;
  ZEMGraphicMaterialRef material;
  ZEMXmlPosition position = element.GetFirstChildPosition();
  while (position) {
    const ZEMLightXmlElementItf* child = element.GetNextChild(position);
    if (!child) return false;
    if (child->GetTag() == ZEMVizXml::kColor) {
      if (!ReadColor(*child, own)) return false;
    } else if (child->GetTag() == ZEMVizXml::kMaterialApplication) {
      ReadMaterialApplication(*child, state, material);
    }
  }
  node.SetAttribute(own);
  // Without a colour of its own the node passes on the looks it was given by its parent or the
  // options.
  if (own.HasColor) looks.Attribute = own;
  if (material.Get()) {
    // The node must take its reference here, because looks keeps a bare pointer and the local
    // reference ends with this method.
    node.SetMaterial(material.Get());
    looks.Material = material.Get();
  }
  return true;
}

// One level of the walk. Next is the cursor that resumes at the following sibling once a sub-node
// is finished, and Looks is a copy, so what a sub-node changes does not reach its siblings.
struct ZEMOpenNode {
  const ZEMLightXmlElementItf* Element;
  ZEMRep* Node;
  ZEMXmlPosition Next;
  ZEMLooks Looks;
};

// Walks the "Rep" tree with an explicit stack, so nesting costs no call depth.
HRESULT ReadTree(const ZEMLightXmlElementItf& root, ZEMReadState& state, ZEMRep& top) {
  ZEMLooks rootLooks;
  rootLooks.Attribute = state.Options.GetDefaultFaceAttribute();
  rootLooks.Material = state.Options.GetDefaultMaterial();
  if (!ReadNodeLooks(root, top, state, rootLooks)) return E_FAIL;
  std::vector<ZEMOpenNode> open{{&root, &top, root.GetFirstChildPosition(), rootLooks}};
  while (!open.empty()) {
    // This reference points into the vector, so it must not be used after the push_back at the end
    // of the loop, which may move the elements.
    ZEMOpenNode& current = open.back();
    if (!current.Next) {
      open.pop_back();
      continue;
    }
    const ZEMLightXmlElementItf* child = current.Element->GetNextChild(current.Next);
    if (!child) return E_FAIL;
    if (child->GetTag() == ZEMVizXml::kMesh) {
      current.Node->GetMeshes().emplace_back();
      if (!ReadMesh(*child, current.Looks, state, current.Node->GetMeshes().back())) return E_FAIL;
    } else if (child->GetTag() == ZEMVizXml::kRep) {
      // The root counts as one level, so with a limit of 256 a node at level 257 is refused.
      if (open.size() >= static_cast<size_t>(ZEMReadXMLMaxDepth)) return E_FAIL;
      ZEMRep* node = current.Node->AddChild();
      ZEMLooks looks = current.Looks;
      if (!ReadNodeLooks(*child, *node, state, looks)) return E_FAIL;
      open.push_back({child, node, child->GetFirstChildPosition(), looks});
    }
  }
  return S_OK;
}

}  // namespace

HRESULT ZEMReadXML(const ZEMLightXmlElementItf& root, ZEMVizXMLStreamOptions& options, ZEMRep*& rep) {
  rep = nullptr;
  ZEMReadState state{options};
  // Declared outside the try block so that the failure path can destroy a half-built tree after an
  // exception.
  ZEMRep* top = nullptr;
  HRESULT status = E_FAIL;
  try {
    top = ZEMRep::Create();
    status = ReadTree(root, state, *top);
  } catch (const std::bad_alloc&) {
    status = E_OUTOFMEMORY;
  } catch (...) {
    status = E_FAIL;
  }
  if (FAILED(status)) {
    if (top) top->Destroy();
    return status;
  }
  rep = top;
  return state.MaterialRefused ? S_FALSE : S_OK;
}
