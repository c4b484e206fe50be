// Status codes of the library in words, and the tool's error lines.
#pragma once

#include <string>

#include "ZEMStatusNames.h"

class ZEMKovexParser;

// The status's text from the library's table; "status 0x…" for one it does not know.
std::string KovexStatusWords(HRESULT status);

// The status as eight hexadecimal digits, "0x80004005".
std::string KovexStatusHex(HRESULT status);

// Whether an opening with this status left a usable document: S_OK,
// ZEM_S_NEWER_MINOR_VERSION and ZEM_S_INTEGRITY_FAILED.
bool KovexOpenSucceeded(HRESULT status);

// Writes "kovex: FILE: OPERATION failed: WORDS: DETAIL" to the standard
// error; without detail the line ends after the words.
void KovexPrintError(const std::string& file, const std::string& operation, HRESULT status,
                     const std::string& detail = "");

// The same for a failure that has no library status: "kovex: FILE: OPERATION failed: DETAIL".
void KovexPrintFailure(const std::string& file, const std::string& operation, const std::string& detail);

// "WORDS: DETAIL", or the detail alone for E_FAIL (whose word, "failed",
// adds nothing), or the words alone without detail.
std::string KovexStatusCause(HRESULT status, const std::string& detail);

// The parser's detail of its last failure; empty when it has none.
std::string KovexFailureDetail(const ZEMKovexParser& parser);

// The system's words for errno, for a file the tool could not read or write.
std::string KovexSystemError(int error);

// A warning line, "kovex: FILE: warning: TEXT", on the standard error.
void KovexPrintWarning(const std::string& file, const std::string& text);
