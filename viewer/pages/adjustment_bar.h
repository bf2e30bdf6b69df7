// The horizontal scroll bar the analog page's adjustments move on: a line is one step, a page
// five, and the bar never leaves its range, so a bar at its end stays there.
#pragma once

class QScrollBar;
class QWidget;

namespace korvo::viewer {

QScrollBar *makeAdjustmentBar(QWidget *parent);

}  // namespace korvo::viewer
