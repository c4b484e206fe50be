// Test helper: XML texts parsed by our XML layer.
#pragma once

#include <memory>
#include <string>

#include "ZEMLightXmlElementItf.h"

// Parses text; the test fails (and null comes back) when it is not XML.
std::unique_ptr<ZEMLightXmlElementItf> ZEMParseTestXml(const std::string& text);
