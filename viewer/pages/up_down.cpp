// Two arrow buttons stacked in the height of a line edit; holding one repeats, as it did.
#include "pages/up_down.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace korvo::viewer {
namespace {

constexpr QSize kArrowSize{16, 11};

QToolButton *arrowButton(Qt::ArrowType arrow, const char *name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(kArrowSize);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

CUpDown::CUpDown(QWidget *parent)
    : QWidget(parent), up_(arrowButton(Qt::UpArrow, "up", this)), down_(arrowButton(Qt::DownArrow, "down", this)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(up_);
    column->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { emit stepped(1); });
    connect(down_, &QToolButton::clicked, this, [this] { emit stepped(-1); });
}

}  // namespace korvo::viewer
