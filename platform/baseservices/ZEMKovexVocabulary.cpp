/*
 * Expands one word list twice, into the constant texts and into a table of their addresses, so
 * both hold the same words.
 */
#include "ZEMKovexVocabulary.h"

#define ZEM_KOVEX_WORD(role, name, text) const ZEMUnicodeString name(text);
#include "ZEMKovexVocabulary.def"
#undef ZEM_KOVEX_WORD

const ZEMKovexWord* ZEMKovexVocabulary(int& count) {
  static const ZEMKovexWord words[] = {
#define ZEM_KOVEX_WORD(role, name, text) {#role, #name, &name},
#include "ZEMKovexVocabulary.def"
#undef ZEM_KOVEX_WORD
  };
  count = static_cast<int>(sizeof(words) / sizeof(words[0]));
  return words;
}
