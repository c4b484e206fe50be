// Opening the document a verb works on, the same way for every verb.
#pragma once

#include <string>

#include "ZEMKovexParser.h"

// Opens file with parser, the library's trace lines kept off the terminal
// unless trace. On a failure prints the error line and answers false;
// status receives what the opening answered either way.
bool KovexOpenDocument(ZEMKovexParser& parser, const std::string& file, HRESULT& status, bool trace = false);

// The root reference of an opened document; prints the error line and answers null when it has none.
ZEMLightXmlElementItf* KovexRootReference(ZEMKovexParser& parser, const std::string& file);
