// Decoding of the entity and character references of XML texts.
#pragma once

#include <string>

enum class ZEMXmlTextKind { CharacterData, AttributeValue };

// Appends text to out with its references decoded: the five predefined
// entities and decimal or hexadecimal character references to characters
// XML allows. Answers false for any other "&", an unterminated reference,
// or a "<" inside an attribute value. No DTD is read, so entities declared
// in one are unknown too.
bool ZEMDecodeXmlReferences(const char* text, ZEMXmlTextKind kind, std::string& out);
