#pragma once

class QWidget;

// A child that reaches past its parent's frame is cut at the frame's inner
// edge, not at its outer one, so it never paints over the border. Call it
// again whenever the child's place or size changes.
void clipToInnerEdge(QWidget* child);
