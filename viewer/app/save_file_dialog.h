// The save-as dialog of the four save commands: the kind's filter and default extension, no
// file name to start with, a prompt before overwriting, and only folders that exist. A test
// sets a hook that answers the configured dialog in place of the user.
#pragma once

#include <functional>

#include <QString>

class QFileDialog;
class QWidget;

namespace korvo::viewer {

// The chosen path, or an empty string when the user cancelled. `kind` is a SaveKind.
QString askSavePath(QWidget *owner, int kind);

// While set, the hook gets the dialog as it would be shown and answers in the user's place
// (QDialog::Accepted once it has selected a file, QDialog::Rejected to cancel). Null restores
// the screen.
using SaveDialogHook = std::function<int(QFileDialog &dialog)>;
void setSaveDialogHook(SaveDialogHook hook);

}  // namespace korvo::viewer
