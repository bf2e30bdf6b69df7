// A pair of arrow buttons beside an edit or a label, as the dialogs' up-down controls were:
// each click reports a step, +1 for the up arrow and -1 for the down arrow, and the page
// decides what the step does.
#pragma once

#include <QWidget>

class QToolButton;

namespace korvo::viewer {

class CUpDown : public QWidget {
    Q_OBJECT

public:
    explicit CUpDown(QWidget *parent);

    QToolButton *upButton() const { return up_; }
    QToolButton *downButton() const { return down_; }

signals:
    void stepped(int delta);

private:
    QToolButton *up_;
    QToolButton *down_;
};

}  // namespace korvo::viewer
