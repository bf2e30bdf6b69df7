// The four save commands: capture pauses so that the frame saved is the one on screen when the
// command was chosen, the user picks a file, the display object writes it, capture goes on.
#include "app/child_view.h"
#include "app/save_file_dialog.h"
#include "controls/message_box.h"
#include "live/vid_blt_dib.h"

namespace korvo::viewer {
void CChildView::onSave(int kind) {
    if (kind == kSaveTiff && (display_->formats() & kFormatTiff) == 0) {
        showMessageBox(this, tr("Unable to load TIFF file support"), tr(kCaption), QMessageBox::Critical);
        return;
    }
    setCapture(false);
    const QString path = askSavePath(this, kind);
    if (!path.isEmpty() && display_->save(std::filesystem::path(path.toStdU16String()), kind) < 0)
        showMessageBox(this, tr("Error saving the file"), tr(kCaption), QMessageBox::Critical);
    setCapture(true);
}

}  // namespace korvo::viewer
