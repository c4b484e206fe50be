// Opening the document a verb works on, the same way for every verb.
#pragma once

#include <string>

#include "ZEMKovexParser.h"

// Opens file with parser, the library's trace lines kept off the terminal
// unless trace. On a failure prints the error line and answers false;
// status receives what the opening answered either way.
bool KovexOpenDocument(ZEMKovexParser& parser, const std::string& file, HRESULT& status, bool trace = false);

// Whether output names the file input is (the same file, by any path);
// prints the refusal when it does. Verbs never write over what they read.
bool KovexOutputIsInput(const std::string& input, const std::string& output);

// The root reference of an opened document; prints the error line and answers null when it has none.
ZEMLightXmlElementItf* KovexRootReference(ZEMKovexParser& parser, const std::string& file);
