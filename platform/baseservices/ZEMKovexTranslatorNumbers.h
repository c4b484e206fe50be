// Numbers of the translators: reals written in attribute and element texts
// of a Kovex document, read in the "C" notation whatever the locale; a text
// without "." reads its "," as the decimal mark.
#pragma once

#include "ZEMUnicodeString.h"

// One finite real at the start of text (blanks before it allowed); false
// for an empty text, a text without a number, or an infinite or NaN value.
bool ZEMKovexReadReal(const ZEMUnicodeString& text, double& value);

// The first count reals of a list separated by blanks (space, tab, CR, LF);
// numbers beyond count are not read. False when fewer than count tokens are
// there or one of them is not a finite real; values is then left as it was.
bool ZEMKovexReadReals(const ZEMUnicodeString& text, double* values, int count);
