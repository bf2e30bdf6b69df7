// Menu 128 built with Qt's menus. No item has a shortcut key: the resource's accelerators were
// only the framework's editing and pane keys, which no viewer command handles.
#include "app/command_menu.h"

#include "app/command_ids.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace korvo::viewer {

CommandMenu::CommandMenu(QMenuBar &bar, QObject *parent) : QObject(parent) {
    QMenu *file = bar.addMenu(tr("&File"));
    add(*file, ID_FILE_SAVEBITMAP, tr("&Save Bitmap"));
    add(*file, ID_FILE_SAVE8BITBITMAP, tr("S&ave 8-bit Bitmap"));
    add(*file, ID_FILE_SAVEJPEG, tr("Save &JPEG"));
    add(*file, ID_FILE_SAVETIFF, tr("Save &TIFF"));
    file->addSeparator();
    add(*file, ID_APP_EXIT, tr("E&xit"));

    QMenu *view = bar.addMenu(tr("&View"));
    QMenu *video = view->addMenu(tr("&Video"));
    add(*video, ID_VIDEO_SCALETOFIT, tr("&Scale To Fit"), true)->setChecked(true);
    add(*video, ID_VIDEO_FULLSIZE, tr("Fu&ll Size"), true);

    QMenu *help = bar.addMenu(tr("&Help"));
    add(*help, ID_APP_ABOUT, tr("&About Korvoscope..."));
}

QAction *CommandMenu::add(QMenu &menu, int commandId, const QString &text, bool checkable) {
    QAction *item = menu.addAction(text);
    item->setCheckable(checkable);
    item->setData(commandId);
    // A checkable item flips its own mark when chosen; the handler sets both marks itself, so
    // the mark never says more than the handler decided.
    connect(item, &QAction::triggered, this, [this, commandId] { emit command(commandId); });
    actions_[commandId] = item;
    return item;
}

QAction *CommandMenu::action(int commandId) const {
    auto found = actions_.find(commandId);
    return found == actions_.end() ? nullptr : found->second;
}

void CommandMenu::setChecked(int commandId, bool checked) {
    if (QAction *item = action(commandId)) item->setChecked(checked);
}

void CommandMenu::setEnabled(int commandId, bool enabled) {
    if (QAction *item = action(commandId)) item->setEnabled(enabled);
}

}  // namespace korvo::viewer
