// korvoscope: the desktop viewer for the capture boards. Shows the first board's live picture
// at once; everything else is in the side bar, the tabs and the menu.
#include "app/korvoscope_app.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    korvo::viewer::CKorvoscopeApp korvoscope;
    korvoscope.initInstance();
    return QApplication::exec();
}
