// The main window, "Korvoscope": menu 128, the view as its only pane and
// a status bar with the frame size, rate and drops. Commands go to the view first and to the
// frame only when the view does not take them (Exit, About). The window's size and position
// are remembered between runs.
#pragma once

#include <QMainWindow>

namespace korvo::viewer {

class CChildView;
class CommandMenu;
class CStatusLine;
class StoredConfigurations;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    static constexpr const char *kTitle = "Korvoscope";

    explicit CMainFrame(StoredConfigurations &configurations);
    ~CMainFrame() override;

    // Routes a command as choosing its menu item does.
    void onCommand(int commandId);

    CChildView &view() const { return *view_; }
    CommandMenu &menu() const { return *menu_; }
    CStatusLine &statusLine() const { return *status_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void showAbout();

    CommandMenu *menu_;
    CChildView *view_;
    CStatusLine *status_;
};

}  // namespace korvo::viewer
