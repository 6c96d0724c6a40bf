// A small SVG writer for the tool's plots: a document is text built up element by element, in
// user units equal to pixels, and written as one file.
#pragma once

#include <string>

namespace quorix::tool {

struct SvgDocument {
  double width = 0.0;
  double height = 0.0;
  std::string body;  // the elements so far
};

struct SvgStyle {
  std::string stroke = "none";
  double strokeWidth = 1.0;
  std::string fill = "none";
  std::string dash;      // stroke-dasharray, "" for a solid line
  std::string clipPath;  // id of a clip path, "" for none
};

// A style from its parts (the record itself is built this way so that every field is set).
SvgStyle MakeSvgStyle(const std::string& stroke, double strokeWidth, const std::string& fill = "none",
                      const std::string& dash = "", const std::string& clipPath = "");

enum class SvgAnchor { Start, Middle, End };

SvgDocument StartSvg(double width, double height);

// Points are "x,y x,y ..." (see SvgPoint).
void SvgLine(SvgDocument& svg, double x1, double y1, double x2, double y2, const SvgStyle& style);
void SvgPolyline(SvgDocument& svg, const std::string& points, const SvgStyle& style);
void SvgRect(SvgDocument& svg, double x, double y, double width, double height, const SvgStyle& style);
void SvgCircle(SvgDocument& svg, double cx, double cy, double radius, const SvgStyle& style);
// Text with its baseline at y; `rotate` turns it about (x, y) in degrees (-90 reads upward).
void SvgText(SvgDocument& svg, double x, double y, const std::string& text, double size, SvgAnchor anchor,
             const std::string& fill = "#000", double rotate = 0.0);
// A rectangular clip path that styles refer to by `id`.
void SvgClipRect(SvgDocument& svg, const std::string& id, double x, double y, double width, double height);

// "x,y " with two decimals, for polylines.
std::string SvgPoint(double x, double y);

// The whole file.
std::string FinishSvg(const SvgDocument& svg);

}  // namespace quorix::tool
