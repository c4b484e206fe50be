// Status codes of the library in words, and the tool's error lines.
#pragma once

#include <string>

#include "ZEMStatus.h"

// Words for a status of the library; "status 0x…" for one it does not know.
std::string KovexStatusWords(HRESULT status);

// The status as eight hexadecimal digits, "0x80004005".
std::string KovexStatusHex(HRESULT status);

// Whether an opening with this status left a usable document: S_OK, 23 and 26.
bool KovexOpenSucceeded(HRESULT status);

// Writes "kovex: FILE: OPERATION failed: WORDS (0x…)" to the standard error.
void KovexPrintError(const std::string& file, const std::string& operation, HRESULT status);
