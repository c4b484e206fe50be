// The --json reports of the kovex verbs: one object, indented by two,
// texts that are not UTF-8 written with replacement characters.
#pragma once

#include <nlohmann/json.hpp>

#include "ZEMStatus.h"

// Prints the report and a line end to the standard output.
void KovexPrintJson(const nlohmann::ordered_json& report);

// {"code": "0x…", "words": "…"} for a status of the library.
nlohmann::ordered_json KovexStatusJson(HRESULT status);
