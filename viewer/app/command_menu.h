// The frame's menu bar, menu 128: "&File" with the four saves, a separator and "E&xit";
// "&View" → "&Video" with "&Scale To Fit" (checked as the resource has it) and "Fu&ll Size";
// and "&Help" → "&About Korvoscope...", which a desktop user looks for. Items are found by
// their command id; choosing one tells the frame the id, which routes it.
#pragma once

#include <map>

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

namespace korvo::viewer {

class CommandMenu : public QObject {
    Q_OBJECT

public:
    // Fills `bar`, which must be empty.
    CommandMenu(QMenuBar &bar, QObject *parent);

    // The item of a command; null for an id the menu has no item for.
    QAction *action(int commandId) const;
    void setChecked(int commandId, bool checked);
    void setEnabled(int commandId, bool enabled);

signals:
    void command(int commandId);

private:
    QAction *add(QMenu &menu, int commandId, const QString &text, bool checkable = false);

    std::map<int, QAction *> actions_;
};

}  // namespace korvo::viewer
