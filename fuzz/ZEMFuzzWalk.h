// What every fuzz target does with a parser it managed to open: ask it the
// questions a host asks, so that each answer is read over hostile input.
#pragma once

#include "ZEMKovexParser.h"

void ZEMFuzzWalkParser(ZEMKovexParser& parser);
