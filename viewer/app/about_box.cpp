// The About box laid out as a small fixed dialog: icon left, text right, OK below.
#include "app/about_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace korvo::viewer {

QPixmap korvoscopeIcon(int size) {
    QPixmap icon(size, size);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    // The screen: the side bar's blue, with a bar of the test picture's colours.
    painter.setPen(QPen(QColor(33, 93, 198), 1.5));
    painter.setBrush(QColor(214, 223, 247));
    painter.drawRoundedRect(QRectF(2, 4, 28, 20), 2, 2);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    for (int i = 0; i < 7; ++i) painter.fillRect(QRectF(5 + i * 3.1, 7, 3.1, 8), bars[i]);
    // The lens.
    painter.setBrush(QColor(123, 162, 231));
    painter.drawEllipse(QPointF(20, 19), 7, 7);
    painter.setBrush(QColor(255, 255, 255, 170));
    painter.drawEllipse(QPointF(18, 17), 2.5, 2.5);
    painter.setPen(QPen(QColor(33, 93, 198), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(25, 24), QPointF(29, 29));
    return icon;
}

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(tr(kCaption));
    auto *picture = new QLabel(this);
    picture->setPixmap(korvoscopeIcon(32));
    auto *text = new QLabel(tr(kVersionText), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QGridLayout(this);
    layout->addWidget(picture, 0, 0, Qt::AlignTop);
    layout->addWidget(text, 0, 1, Qt::AlignVCenter);
    layout->addWidget(buttons, 1, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace korvo::viewer
