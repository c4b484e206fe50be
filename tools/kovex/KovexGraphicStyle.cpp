// Reading and printing the graphic style of an entity or a view property.
#include "KovexGraphicStyle.h"

#include <charconv>
#include <cmath>
#include <vector>

// A NaN may carry a sign or a payload, so it is settled first to give one fixed word. Infinities
// go on to to_chars, which writes "inf" or "-inf". The longest shortest form of a double has 24
// characters, so the 32 always suffice and no error is checked.
std::string KovexNumberText(double value) {
  if (std::isnan(value)) return "nan";
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating null; the end of the text comes from result.ptr.
  return std::string(text, result.ptr);
}

// Plain widening would show digits the float never meant: 0.1f becomes 0.10000000149011612.
// Printing it as a float gives "0.1", and reading that back as a double gives 0.1.
double KovexFloatValue(float value) {
  if (!std::isfinite(value)) return value;
  char text[32];
  // The argument must stay a float here, since to_chars picks the shortest digits for the type it
  // is given.
  auto written = std::to_chars(text, text + sizeof text, value);
  // from_chars leaves its target untouched on failure, so the widened value is the fallback.
  double back = value;
  std::from_chars(text, written.ptr, back);
  return back;
}

const char* KovexLineTypeWord(unsigned int lineType) {
  static const char* const kWords[] = {"solid", "dotted", "dashed", "dot-dashed", "phantom", "small-dotted", "jis-axis"};
  // Codes count from 1: 1 gives kWords[0], "solid", and 7 gives kWords[6], "jis-axis". Zero and
  // anything above 7, the unset 0xFFFFFFFF included, give "unknown".
  return lineType >= 1 && lineType <= 7 ? kWords[lineType - 1] : "unknown";
}

// Each status is stored beside the values it covers instead of being reported as an error. The
// printing functions below look at the status first to decide which fields count.
KovexGraphicStyle KovexReadGraphicStyle(ZEMKovexParser& parser, ZEMLightXmlElementItf* graphicProperties) {
  KovexGraphicStyle style;
  // The defaults print as "none" in words and as null in JSON.
  if (!graphicProperties) return style;
  style.present = true;

  ZEMLightXmlElementItf* dressing = nullptr;
  // The status tells what the returned element holds, so it must be known before the element is
  // read: a colour goes to GetColor, a material identifier is the element's own text. A material
  // application needs nothing further.
  style.dressing = parser.GetSurfaceAttributesElement(graphicProperties, &dressing);
  if (style.dressing == ZEM_S_COLOR && dressing)
    style.colorStatus = parser.GetColor(dressing, style.red, style.green, style.blue, style.alpha);
  else if (style.dressing == ZEM_S_MATERIAL_ID && dressing)
    style.materialId = dressing->GetValue().Utf8();

  style.lineStatus = parser.GetLineAttributes(graphicProperties, style.lineRed, style.lineGreen, style.lineBlue,
                                              style.lineType, style.thickness);
  style.behaviourStatus = parser.GetBehaviourAttributes(graphicProperties, style.visible, style.selectable);
  return style;
}

namespace {

std::string Rgb(double red, double green, double blue) {
  return KovexNumberText(red) + " " + KovexNumberText(green) + " " + KovexNumberText(blue);
}

// An empty answer means there is nothing to say about the surface, and the caller then leaves the
// part out. That covers a colour dressing whose GetColor gave none of the three known statuses.
std::string SurfaceText(const KovexGraphicStyle& style) {
  switch (style.dressing) {
    case 9:
      switch (style.colorStatus) {
        case 20:
          return "colour " + Rgb(style.red, style.green, style.blue) + " alpha " + KovexNumberText(style.alpha);
        case 21:
          return "colour " + Rgb(style.red, style.green, style.blue);
        case 22:
          return "alpha " + KovexNumberText(style.alpha);
        default:
          return "";
      }
    case 10:
      return "material " + style.materialId;
    case 11:
      return "material application";
    default:
      return "";
  }
}

// Shared by the text and the JSON so that both agree on when a line exists. A line without colour
// still counts; a failure status does not.
bool HasLine(const KovexGraphicStyle& style) {
  return style.lineStatus == S_OK || style.lineStatus == S_FALSE || style.lineStatus == ZEM_S_LINE_WITHOUT_COLOR;
}

std::string LineText(const KovexGraphicStyle& style) {
  std::string text = std::string("line ") + KovexLineTypeWord(style.lineType);
  // Here -1 marks a thickness that was not set. It is exact in a float, so a plain comparison
  // works.
  if (style.thickness != -1.0f) text += " " + KovexNumberText(KovexFloatValue(style.thickness));
  if (style.lineStatus == S_OK && style.lineRed != -1)
    text += " colour " + Rgb(style.lineRed, style.lineGreen, style.lineBlue);
  return text;
}

}  // namespace

std::string KovexGraphicStyleText(const KovexGraphicStyle& style) {
  std::vector<std::string> parts;
  if (std::string surface = SurfaceText(style); !surface.empty()) parts.push_back(surface);
  if (HasLine(style)) parts.push_back(LineText(style));
  // Only departures from the defaults are named, so a visible and selectable entity adds nothing.
  // The JSON form writes both flags.
  if (style.behaviourStatus == S_OK) {
    if (!style.visible) parts.push_back("hidden");
    if (!style.selectable) parts.push_back("not selectable");
  }
  if (parts.empty()) return "none";
  std::string text = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) text += ", " + parts[i];
  return text;
}

nlohmann::ordered_json KovexGraphicStyleJson(const KovexGraphicStyle& style) {
  // Null means no element was given; an element that yielded nothing gives an empty object
  // instead.
  if (!style.present) return nullptr;
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (style.dressing == ZEM_S_COLOR && (style.colorStatus == ZEM_S_COLOR_WITH_ALPHA || style.colorStatus == ZEM_S_COLOR_WITHOUT_ALPHA ||
                                     style.colorStatus == ZEM_S_ALPHA_ONLY)) {
    nlohmann::ordered_json color = nlohmann::ordered_json::object();
    if (style.colorStatus != ZEM_S_ALPHA_ONLY) {
      color["red"] = style.red;
      color["green"] = style.green;
      color["blue"] = style.blue;
    }
    if (style.colorStatus != 21) color["alpha"] = style.alpha;
    json["color"] = color;
  } else if (style.dressing == ZEM_S_MATERIAL_ID) {
    json["materialId"] = style.materialId;
  } else if (style.dressing == ZEM_S_MATERIAL_APPLICATION) {
    json["materialApplication"] = true;
  }
  if (HasLine(style)) {
    nlohmann::ordered_json line = {{"type", KovexLineTypeWord(style.lineType)}};
    // The key is always written, with null for an unset thickness. Both branches are spelled out
    // as JSON values because the conditional needs one common type.
    line["thickness"] = style.thickness == -1.0f ? nlohmann::ordered_json(nullptr)
                                                 : nlohmann::ordered_json(KovexFloatValue(style.thickness));
    if (style.lineStatus == S_OK && style.lineRed != -1)
      line["color"] = {{"red", style.lineRed}, {"green", style.lineGreen}, {"blue", style.lineBlue}};
    json["line"] = line;
  }
  if (style.behaviourStatus == S_OK) {
    // The flags are unsigned char and would be written as numbers without the comparison.
    json["visible"] = style.visible != 0;
    json["selectable"] = style.selectable != 0;
  }
  return json;
}
