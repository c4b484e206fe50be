// The graphic style of an entity or a view property, as the tool prints it:
// surface dressing and colour, line attributes and behaviour flags read
// through the library's public operations.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "ZEMKovexParser.h"

struct KovexGraphicStyle {
  bool present = false;  // a graphic-properties element was given
  // Surface: the status of GetSurfaceAttributesElement (9 colour, 10
  // material identifier, 11 material application, 8 none) and what it names.
  HRESULT dressing = 8;
  HRESULT colorStatus = 8;  // GetColor: 20, 21, 22, 8 or a failure
  double red = -1, green = -1, blue = -1, alpha = -1;
  std::string materialId;
  // Line: the status of GetLineAttributes (S_OK, S_FALSE, 16, or a failure when there are none).
  HRESULT lineStatus = E_FAIL;
  unsigned int lineType = 0xFFFFFFFFu;
  float thickness = -1;
  double lineRed = -1, lineGreen = -1, lineBlue = -1;
  // Behaviour: the status of GetBehaviourAttributes.
  HRESULT behaviourStatus = E_FAIL;
  unsigned char visible = 1, selectable = 1;
};

// Reads the style held by a graphic-properties element (null: no style).
KovexGraphicStyle KovexReadGraphicStyle(ZEMKovexParser& parser, ZEMLightXmlElementItf* graphicProperties);

// The style in words, "colour 0.6 0.6 0.62, line dashed 0.5 colour 0 0 0,
// not selectable"; "none" when nothing is set.
std::string KovexGraphicStyleText(const KovexGraphicStyle& style);

// The style as a JSON object; null when there is no graphic-properties element.
nlohmann::ordered_json KovexGraphicStyleJson(const KovexGraphicStyle& style);

// The word of a line-type code: "solid" … "jis-axis", "unknown" for 0xFFFFFFFF.
const char* KovexLineTypeWord(unsigned int lineType);

// The shortest text that reads back as the same number, whatever the locale.
std::string KovexNumberText(double value);
// A float as the double its shortest text reads as (0.8f gives 0.8), for JSON.
double KovexFloatValue(float value);
