// What the side bar and tab bar tell their parent about a click. The parent tells the two
// controls apart by the sender's control id, so the record carries it beside the identifier
// field, which holds the section number for the side bar and the control id for the tab bar.
#pragma once

class QWidget;

namespace korvo::viewer {

// Notification codes the main view dispatches on.
inline constexpr int NM_TABCHANGE = 256;
inline constexpr int NM_SIDEBARCLICK = 2000;

struct XPNotification {
    QWidget *hwndFrom = nullptr;  // the control that was clicked
    int controlId = 0;            // that control's id
    int idFrom = 0;               // side bar: section number; tab bar: its control id
    int code = 0;                 // NM_SIDEBARCLICK or NM_TABCHANGE
    int value = 0;                // side bar: item number in the section; tab bar: tab number
};

}  // namespace korvo::viewer
