// The words of the Kovex format: tags, attribute names, kind values,
// reference pieces and entry names, as process-wide constant texts that exist
// before any parser does. docs/vocabulary.md lists them with their texts.
#pragma once

#include "ZEMUnicodeString.h"

#define ZEM_KOVEX_WORD(role, name, text) extern const ZEMUnicodeString name;
#include "ZEMKovexVocabulary.def"
#undef ZEM_KOVEX_WORD

// One word of the vocabulary, for walks over all of them.
struct ZEMKovexWord {
  const char* role;
  const char* name;
  const ZEMUnicodeString* text;
};
// The words in the order of ZEMKovexVocabulary.def; count receives their number.
const ZEMKovexWord* ZEMKovexVocabulary(int& count);
