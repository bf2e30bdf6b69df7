// The About box, dialog 100: "About Korvoscope", the version line, the viewer's icon and OK.
#pragma once

#include <QDialog>

namespace korvo::viewer {

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr const char *kCaption = "About Korvoscope";
    static constexpr const char *kVersionText = "Korvoscope Version 1.2";

    explicit CAboutDlg(QWidget *parent);
};

// The viewer's icon (the About box's picture and the window's icon), drawn in code so the
// viewer carries no image files: a lens over a screen.
QPixmap korvoscopeIcon(int size);

}  // namespace korvo::viewer
