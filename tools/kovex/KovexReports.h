// The reports of the views and session verbs, as their --json prints them
// (fields in docs/kovex-tool.md), for other front ends such as the Python
// module. The parser stays the caller's.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "ZEMKovexParser.h"

// What `kovex views --json` prints for the opened document.
nlohmann::ordered_json KovexViewsReport(ZEMKovexParser& parser, const std::string& file);

// What `kovex session --json` prints: the default session properties applied
// to a viewer of the tool's own. status receives what applying answered; on
// a failure the report holds only "file" and "status".
nlohmann::ordered_json KovexSessionReport(ZEMKovexParser& parser, const std::string& file, HRESULT& status);
