// ZEMGraphicAttribute: the drawing attributes of a face, line, edge or point
// of a scene representation (a plain value, copied freely).
#pragma once

// Symbols a point may be drawn with.
enum ZEMPointSymbol { ZEMPointSymbolDot = 0, ZEMPointSymbolCross = 1, ZEMPointSymbolPlus = 2, ZEMPointSymbolStar = 3 };

struct ZEMGraphicAttribute {
  // Colour and opacity, 0 to 255 each; HasColor 0 means "inherit".
  unsigned char Red = 255;
  unsigned char Green = 255;
  unsigned char Blue = 255;
  unsigned char Alpha = 255;
  int HasColor = 0;
  // Line or edge thickness, or point size; 0 means the viewer's default.
  float Thickness = 0.0f;
  // Line type number of the viewer (0 = solid).
  int LineType = 0;
  // Not shown (for instance a hidden face).
  int Hidden = 0;
};

inline bool operator==(const ZEMGraphicAttribute& a, const ZEMGraphicAttribute& b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue && a.Alpha == b.Alpha &&
         a.HasColor == b.HasColor && a.Thickness == b.Thickness && a.LineType == b.LineType && a.Hidden == b.Hidden;
}
