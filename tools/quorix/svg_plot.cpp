// Numbers are written with at most two decimals; the tool keeps the "C" locale, so the decimal point
// is always '.' and the same plot gives the same file everywhere.
#include "svg_plot.h"

#include <cstdio>

namespace quorix::tool {

namespace {

// %.2f always writes a '.', so the zero-stripping loop stops there. For example, "300.00" becomes
// "300." then "300", and "1.50" becomes "1.5".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string number = text;
  // Trailing zeros only make the file longer.
  while (number.back() == '0') number.pop_back();
  // Drops the point left behind when both decimals were zeros.
  if (number.back() == '.') number.pop_back();
  // A small negative value such as -0.001 prints as "-0.00" and reduces to "-0", which is written
  // as "0".
  return number == "-0" ? "0" : number;
}

// Applied to text content only; the four characters replaced are the markup-significant ones in
// element text and double-quoted values.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Stroke and fill are always written. Stroke-width is written only when a stroke is drawn, and
// dash and clip path only when set. The clip path refers to an id written by SvgClipRect.
std::string Attributes(const SvgStyle& style) {
  std::string text = " stroke=\"" + style.stroke + "\" fill=\"" + style.fill + "\"";
  if (style.stroke != "none") text += " stroke-width=\"" + Number(style.strokeWidth) + "\"";
  if (!style.dash.empty()) text += " stroke-dasharray=\"" + style.dash + "\"";
  if (!style.clipPath.empty()) text += " clip-path=\"url(#" + style.clipPath + ")\"";
  return text;
}

}  // namespace

// A plain copy of the arguments, with no checking of colours or the dash pattern.
SvgStyle MakeSvgStyle(const std::string& stroke, double strokeWidth, const std::string& fill, const std::string& dash,
                      const std::string& clipPath) {
  SvgStyle style;
  style.stroke = stroke;
  style.strokeWidth = strokeWidth;
  style.fill = fill;
  style.dash = dash;
  style.clipPath = clipPath;
  return style;
}

// The size is held until FinishSvg, which writes it as both the size and the viewBox.
SvgDocument StartSvg(double width, double height) {
  SvgDocument svg;
  svg.width = width;
  svg.height = height;
  return svg;
}

// Each element function appends one line to the body, so elements added later are painted over
// earlier ones.
void SvgLine(SvgDocument& svg, double x1, double y1, double x2, double y2, const SvgStyle& style) {
  svg.body += "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) + "\" y2=\"" + Number(y2) +
              "\"" + Attributes(style) + "/>\n";
}

// The points text goes in as given, so it must already be formatted, e.g. by joining SvgPoint
// results.
void SvgPolyline(SvgDocument& svg, const std::string& points, const SvgStyle& style) {
  svg.body += "<polyline points=\"" + points + "\"" + Attributes(style) + " stroke-linejoin=\"round\"/>\n";
}

void SvgRect(SvgDocument& svg, double x, double y, double width, double height, const SvgStyle& style) {
  svg.body += "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(width) + "\" height=\"" +
              Number(height) + "\"" + Attributes(style) + "/>\n";
}

void SvgCircle(SvgDocument& svg, double cx, double cy, double radius, const SvgStyle& style) {
  svg.body += "<circle cx=\"" + Number(cx) + "\" cy=\"" + Number(cy) + "\" r=\"" + Number(radius) + "\"" +
              Attributes(style) + "/>\n";
}

// The three anchors map to SVG's start, middle and end. A rotation of exactly 0 writes no
// transform attribute.
void SvgText(SvgDocument& svg, double x, double y, const std::string& text, double size, SvgAnchor anchor,
             const std::string& fill, double rotate) {
  const char* anchorName = anchor == SvgAnchor::Start ? "start" : (anchor == SvgAnchor::Middle ? "middle" : "end");
  svg.body += "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" font-size=\"" + Number(size) +
              "\" text-anchor=\"" + anchorName + "\" fill=\"" + fill + "\"";
  if (rotate != 0.0) {
    svg.body += " transform=\"rotate(";
    svg.body += Number(rotate) + " " + Number(x) + " " + Number(y) + ")\"";
  }
  svg.body += ">";
  svg.body += Escaped(text) + "</text>\n";
}

// `id` must match the clipPath field of the styles that use it; Attributes writes it as url(#id).
void SvgClipRect(SvgDocument& svg, const std::string& id, double x, double y, double width, double height) {
  svg.body += "<clipPath id=\"" + id + "\"><rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" +
              Number(width) + "\" height=\"" + Number(height) + "\"/></clipPath>\n";
}

// For example, (12, 3.5) gives "12,3.5 ". The trailing space separates the points when they are
// concatenated.
std::string SvgPoint(double x, double y) { return Number(x) + "," + Number(y) + " "; }

// The size and the viewBox use the same numbers, so one user unit is one pixel. The white
// background rectangle comes before the body, so it is painted underneath every element.
std::string FinishSvg(const SvgDocument& svg) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         Number(svg.width) + "\" height=\"" + Number(svg.height) + "\" viewBox=\"0 0 " + Number(svg.width) + " " +
         Number(svg.height) + "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n" +
         svg.body + "</svg>\n";
}

}  // namespace quorix::tool
