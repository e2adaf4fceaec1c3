/*
 * Stands in for a drawing surface that keeps a list of what was drawn instead of drawing it. Each
 * setter only changes a held state. Each draw call then appends to calls a copy of that state,
 * with its own kind, points and, where it has them, text and colour. describe renders one call as
 * a single line, and describeAll does so for every call in drawing order. Text width follows a
 * fixed rule rather than a real font, so layouts depend only on string length and font height.
 */
#pragma once
// A 2-D canvas that records what is drawn, with the pen, brush, font and alignment in
// force at each call, for tests of graphs, legends and previews.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Displays/Canvas2D.h"

// Also serves as the held state: pen, brush, font and alignment keep the last values set.
struct CanvasCall {
  enum Kind { Rectangle, Line, Polyline, Pixel, Text, Polygon, Ellipse };
  Kind kind = Rectangle;
  std::vector<PixelPoint> points;  // a rectangle gives its top-left and bottom-right corners
  std::string text;
  CanvasColour penColour;
  int penWidth = 1;
  CanvasColour brush;
  CanvasColour colour;  // the pixel's colour, or the text colour
  CanvasFont font;
  TextHAlign hAlign = TextHAlign::Left;
  TextVAlign vAlign = TextVAlign::Top;
};

class RecordingCanvas : public Canvas2D {
 public:
  void setPen(CanvasColour colour, int width) override {
    state_.penColour = colour;
    state_.penWidth = width;
  }
  void setBrush(CanvasColour colour) override { state_.brush = colour; }
  void setFont(const CanvasFont& font) override { state_.font = font; }
  void setTextAlign(TextHAlign horizontal, TextVAlign vertical) override {
    state_.hAlign = horizontal;
    state_.vAlign = vertical;
  }
  // Kept apart from state_ and copied only onto text calls, so a pixel's colour field is never
  // taken from it.
  void setTextColour(CanvasColour colour) override { textColour_ = colour; }

  void drawRectangle(const PixelRect& rect) override {
    record(CanvasCall::Rectangle, {{rect.left, rect.top}, {rect.right, rect.bottom}});
  }
  void drawLine(PixelPoint from, PixelPoint to) override { record(CanvasCall::Line, {from, to}); }
  void drawPolyline(const std::vector<PixelPoint>& points) override { record(CanvasCall::Polyline, points); }
  // record returns a reference into calls, so the colour lands on the stored call; it stays valid
  // only until the next record.
  void setPixel(PixelPoint at, CanvasColour colour) override { record(CanvasCall::Pixel, {at}).colour = colour; }
  void drawPolygon(const std::vector<PixelPoint>& points) override { record(CanvasCall::Polygon, points); }
  void drawEllipse(const PixelRect& bounds) override {
    record(CanvasCall::Ellipse, {{bounds.left, bounds.top}, {bounds.right, bounds.bottom}});
  }
  void drawText(PixelPoint at, const std::string& text) override {
    CanvasCall& call = record(CanvasCall::Text, {at});
    call.text = text;
    call.colour = textColour_;
  }
  // A fixed metric: each character 0.6 of the font height wide.
  PixelSize textExtent(const std::string& text) override {
    // For "abc" at pixelHeight 20: 3*20 = 60, *3 = 180, /5 = 36 wide, 20 high; the division rounds
    // down.
    return {static_cast<int>(text.size()) * state_.font.pixelHeight * 3 / 5, state_.font.pixelHeight};
  }

  // One line per call, for readable comparisons: "rect 0,0 10,20 pen 000000/1 brush ffffff".
  static std::string describe(const CanvasCall& call) {
    static const char* const names[] = {"rect", "line", "polyline", "pixel", "text", "polygon", "ellipse"};
    // Indexed by kind, so the names must stay in the order of the Kind enum.
    std::string out = names[call.kind];
    for (const PixelPoint& p : call.points) out += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    switch (call.kind) {
      case CanvasCall::Rectangle:
      case CanvasCall::Polygon:
      case CanvasCall::Ellipse:
        // Filled shapes show both pen and brush; lines show only the pen.
        out += " pen " + hex(call.penColour) + "/" + std::to_string(call.penWidth) + " brush " + hex(call.brush);
        break;
      case CanvasCall::Line:
      case CanvasCall::Polyline:
        out += " pen " + hex(call.penColour) + "/" + std::to_string(call.penWidth);
        break;
      case CanvasCall::Pixel:
        out += " " + hex(call.colour);
        break;
      case CanvasCall::Text:
        out += " \"" + call.text + "\"";
        break;
    }
    return out;
  }
  std::vector<std::string> describeAll() const {
    std::vector<std::string> lines;
    for (const CanvasCall& call : calls) lines.push_back(describe(call));
    return lines;
  }

  std::vector<CanvasCall> calls;

 private:
  static std::string hex(CanvasColour c) {
    char text[8];
    // Each channel becomes two lowercase hex digits, e.g. red 255, green 0, blue 16 gives
    // "ff0010".
    std::snprintf(text, sizeof text, "%02x%02x%02x", c.red, c.green, c.blue);
    return text;
  }
  CanvasCall& record(CanvasCall::Kind kind, std::vector<PixelPoint> points) {
    // The copy carries the pen, brush, font and alignment in force now; kind and points are then
    // overwritten.
    CanvasCall call = state_;
    call.kind = kind;
    call.points = std::move(points);
    calls.push_back(std::move(call));
    return calls.back();
  }

  CanvasCall state_;
  CanvasColour textColour_ = kCanvasBlack;
};
