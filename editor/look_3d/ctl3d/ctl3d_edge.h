// The edges of the 3-D look, 2 px wide, in the colours of a palette: raised
// (light top and left, dark bottom and right), sunken (the reverse), and the
// solid highlight border of the focused control.
#pragma once

class QPainter;
class QPalette;
class QRect;

namespace zelta::ctl3d {

inline constexpr int kEdgeWidth = 2;

enum class Edge { kRaised, kSunken, kFocused };

// Paints the edge on the outer kEdgeWidth pixels of rect, in the palette's
// current colour group; the inside is left as it is.
void DrawEdge(QPainter& painter, const QRect& rect, const QPalette& palette, Edge edge);

}  // namespace zelta::ctl3d
