// Every message box the viewer shows goes through here, so that a test can watch for one
// instead of being blocked by a modal dialog.
#pragma once

#include <functional>

#include <QMessageBox>
#include <QString>

class QWidget;

namespace korvo::viewer {

// Shows a modal message box with one OK button; answers once it is closed.
void showMessageBox(QWidget *parent, const QString &text, const QString &caption, QMessageBox::Icon icon);

// While set, boxes go to the hook instead of the screen. Null restores the screen.
using MessageBoxHook = std::function<void(const QString &text, const QString &caption, QMessageBox::Icon icon)>;
void setMessageBoxHook(MessageBoxHook hook);

}  // namespace korvo::viewer
