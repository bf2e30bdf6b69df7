// One dialog set-up per save kind, with its filter and default extension.
#include "app/save_file_dialog.h"

#include "live/vid_blt.h"

#include <QFileDialog>

namespace korvo::viewer {
namespace {

struct SaveDialogKind {
    const char *filter;
    const char *suffix;
};

const SaveDialogKind kKinds[] = {
    {"Bitmap Files (*.bmp)", "bmp"},  // kSaveBitmap
    {"Bitmap Files (*.bmp)", "bmp"},  // kSave8BitBitmap
    {"JPEG Files (*.jpg)", "jpg"},    // kSaveJpeg
    {"TIFF Files (*.tif)", "tif"},    // kSaveTiff
};

SaveDialogHook &hook() {
    static SaveDialogHook installed;
    return installed;
}

}  // namespace

void setSaveDialogHook(SaveDialogHook installed) { hook() = std::move(installed); }

QString askSavePath(QWidget *owner, int kind) {
    const SaveDialogKind &chosen = kKinds[kind];
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A new file in a folder that exists; the dialog asks before overwriting one.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromLatin1(chosen.filter));
    dialog.setDefaultSuffix(QString::fromLatin1(chosen.suffix));
    const int answer = hook() ? hook()(dialog) : dialog.exec();
    if (answer != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

}  // namespace korvo::viewer
