// Qt's scroll bar already clamps each step to its range; the steps are the dialog's.
#include "pages/adjustment_bar.h"

#include <QScrollBar>

namespace korvo::viewer {
namespace {

constexpr int kLineStep = 1;
constexpr int kPageStep = 5;
// Wide enough that a step of one is a visible move of the thumb at the page's width.
constexpr int kMinimumWidth = 110;

}  // namespace

QScrollBar *makeAdjustmentBar(QWidget *parent) {
    auto *bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setSingleStep(kLineStep);
    bar->setPageStep(kPageStep);
    bar->setMinimumWidth(kMinimumWidth);
    return bar;
}

}  // namespace korvo::viewer
