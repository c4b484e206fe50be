// The expanded product tree from the root reference, walked the one way the
// tree, export and check verbs share: depth first, instances in ascending
// identifier order, a reference met again on its own path marking a cycle
// there and not expanded again. Elements handed out are the parser's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ZEMKovexParser.h"

struct KovexEntity {
  int id = -1;
  std::string name;
};

// The identifier and name of an entity element.
KovexEntity KovexDescribeEntity(ZEMKovexParser& parser, ZEMLightXmlElementItf* element);

// One occurrence: an instance and what it instantiates.
struct KovexOccurrence {
  long long index = 0;    // walk order, from 0
  long long parent = -1;  // index of the occurrence above, -1 below the root
  int depth = 1;          // 1 below the root
  ZEMLightXmlElementItf* instanceElement = nullptr;
  ZEMLightXmlElementItf* referenceElement = nullptr;  // the local reference, else null
  KovexEntity instance;
  KovexEntity reference;
  enum class Target { Local, External, NoReference, Unresolved } target = Target::Unresolved;
  std::string externalFile;
  int externalId = -1;
  bool cycle = false;
};

struct KovexWalkLimits {
  long long maxOccurrences = 1000000;  // occurrences visited at most
  int maxDepth = 0;                    // deepest occurrence visited; 0 for no limit
};

// Visits every occurrence below the root reference in walk order. Answers
// false when the occurrence budget ran out before the end of the tree.
bool KovexWalkOccurrences(ZEMKovexParser& parser, int rootId, const KovexWalkLimits& limits,
                          const std::function<void(const KovexOccurrence&)>& visit);

// The twelve numbers of the instance's placement; false when it has none or they do not read.
bool KovexReadInstanceMatrix(ZEMKovexParser& parser, ZEMLightXmlElementItf* instance, double matrix[12]);

// Children of the product structure with that tag, in document order.
std::vector<ZEMLightXmlElementItf*> KovexStructureChildren(ZEMKovexParser& parser, const char* tag);

// One instance closing a cycle of the reference graph: the reference that
// aggregates it and the reference, already on the path, that it instantiates.
struct KovexCycleEdge {
  KovexEntity owner;
  KovexEntity instance;
  KovexEntity reference;
  bool fromRoot = false;  // met walking from the root reference
};

// Every instance closing a cycle, walking the references from the root and
// then from every reference the root does not reach: each reference once.
std::vector<KovexCycleEdge> KovexFindCycles(ZEMKovexParser& parser, int rootId);
