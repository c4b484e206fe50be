// The viewer page of kovex view: an HTML template built from viewer/ (three.js
// and the viewer's modules) into which the product goes as a base64 glTF
// binary. The template is generated at build time; a tool built without node
// and npm has none.
#pragma once

#include <string>
#include <string_view>

// The template, with the placeholder of the product; empty when the tool was
// built without the page.
std::string_view KovexViewerPageTemplate();

// The finished page: the template with the glTF binary in place of its
// placeholder. Empty when the tool has no template.
std::string KovexViewerPage(std::string_view glb);

// The text of bytes in base64 (RFC 4648, with padding).
std::string KovexBase64(std::string_view bytes);
