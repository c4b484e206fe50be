// The numeric locale of the process while parsers live: the first parser
// that comes saves the locale it finds and switches to "C"; the last one
// that goes puts the saved locale back, whatever the order in which parsers
// come and go and on whatever threads.
#pragma once

void ZEMKovexEnterNumericLocale();
void ZEMKovexLeaveNumericLocale();
