#include "ZEMRep.h"

ZEMRep* ZEMRep::Create() { return new ZEMRep(); }

ZEMRep* ZEMRep::AddChild() {
  _Children.reserve(_Children.size() + 1);
  ZEMRep* child = new ZEMRep();
  child->_Parent = this;
  _Children.push_back(child);
  return child;
}

// Gathers the subtree breadth first into one list, then deletes each node
// with its children list already emptied, so depth costs no stack.
void ZEMRep::Destroy() {
  if (_Parent) return;
  std::vector<ZEMRep*> nodes{this};
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (ZEMRep* child : nodes[i]->_Children) nodes.push_back(child);
    nodes[i]->_Children.clear();
  }
  for (ZEMRep* node : nodes) delete node;
}
