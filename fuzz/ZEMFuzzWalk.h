// What the fuzz targets share: a walk that asks an opened parser every
// question a host asks, so that each answer is computed over hostile input,
// and a bounded visit of an element tree.
#pragma once

#include <functional>

#include "ZEMKovexParser.h"

void ZEMFuzzWalkParser(ZEMKovexParser& parser);

// Opens the archive or document at path with a parser of its own, walks
// it as above and releases the parser.
void ZEMFuzzOpenAndWalk(const ZEMUnicodeString& path);

// Calls visit on root and its descendants, depth first in document order,
// at most budget elements (null children are skipped).
void ZEMFuzzForEachElement(ZEMLightXmlElementItf* root, int budget,
                           const std::function<void(ZEMLightXmlElementItf&)>& visit);

// Hands element to the session-properties component, through the component
// model as a host does, with a fresh viewer selected; the viewer is read
// back and everything is released before this returns.
void ZEMFuzzApplySessionProperties(ZEMLightXmlElementItf* element);
