// The viewer's command and resource numbers. The menu, the view's handlers and the tests name
// commands by these numbers, the same ones the frame's menu resource carried, so that a
// command can be followed from the menu item to its handler.
#pragma once

namespace korvo::viewer {

// Menu 128 (and the frame's title and icon resource).
inline constexpr int IDR_MAINFRAME = 128;
// The About box.
inline constexpr int IDD_ABOUTBOX = 100;

// File menu: the four saves, in the save kinds' order, then Exit.
inline constexpr int ID_FILE_SAVEBITMAP = 32776;
inline constexpr int ID_FILE_SAVE8BITBITMAP = 32783;
inline constexpr int ID_FILE_SAVEJPEG = 32780;
inline constexpr int ID_FILE_SAVETIFF = 32781;
inline constexpr int ID_APP_EXIT = 57665;
// View → Video.
inline constexpr int ID_VIDEO_SCALETOFIT = 32773;
inline constexpr int ID_VIDEO_FULLSIZE = 32775;
// Help → About (the one item beyond menu 128).
inline constexpr int ID_APP_ABOUT = 57664;

}  // namespace korvo::viewer
