// The message box and the hook that stands in for it.
#include "controls/message_box.h"

#include <utility>

namespace korvo::viewer {
namespace {

MessageBoxHook &hook() {
    static MessageBoxHook current;
    return current;
}

}  // namespace

void showMessageBox(QWidget *parent, const QString &text, const QString &caption, QMessageBox::Icon icon) {
    if (hook()) {
        hook()(text, caption, icon);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void setMessageBoxHook(MessageBoxHook newHook) { hook() = std::move(newHook); }

}  // namespace korvo::viewer
