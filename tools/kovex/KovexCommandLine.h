// What the tool does with its command line before and around a verb: the
// nearest verb or option to a mistyped one, and the escaping of control
// characters on a terminal.
#pragma once

#include <string>
#include <vector>

// The candidate nearest to word by edit distance, when it is near enough
// to be a likely typo (or word is a prefix of exactly one candidate); empty otherwise.
std::string KovexNearest(const std::string& word, const std::vector<std::string>& candidates);

// The text with every control character (C0 but line end and tab, DEL, C1)
// written as \xHH, so that a document's names cannot drive the terminal.
std::string KovexEscapeControls(const std::string& text);

// Routes the standard output and error through KovexEscapeControls when
// they are terminals; files and pipes receive the bytes as they are.
void KovexEscapeTerminalStreams();
