// The Camera Link page (dialog 103) for Birch boards: the camera configuration record (mode,
// size, Bayer pattern, valid signals, camera control lines, region of interest), strings to
// the camera's serial port and its set-up. Apply stores the record as a named camera
// configuration and makes it the Birch's default, then asks the view to re-apply the input
// (WM_CAMERALINKINPUT); Remove deletes the named camera configuration from the file.
#pragma once

#include "pages/config_page.h"

#include <korvo/korvo.h>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvo::viewer {

class CUpDown;
class StoredConfigurations;

// What Apply hands the view: the name, the record, and the Bayer pipe's slot (all zero when
// the page chose no Bayer pattern).
struct CCameraLinkPayload {
    // The Bayer pipe's parameter block: its length, a header the library does not read, the
    // pattern in the 16 bits at byte 32.
    static constexpr int kBayerBlockWords = 16;

    const char16_t *name = nullptr;
    KvSourceConfig record{};
    GUID pipe{};
    uint32_t pipeParams[kBayerBlockWords] = {};
};

class CCamCfgDlg : public CConfigPage {
    Q_OBJECT

public:
    static constexpr int IDD = 103;
    static constexpr int IDC_CAMERA_LINK_MODE = 1001;
    static constexpr int IDC_SEND_STRING = 1007;
    static constexpr int IDC_WIDTH = 1013;
    static constexpr int IDC_HEIGHT = 1014;
    static constexpr int IDC_BAYER_MODE = 1015;
    static constexpr int IDC_WIDTH_SPIN = 1019;
    static constexpr int IDC_HEIGHT_SPIN = 1020;
    static constexpr int IDC_PIXEL_CLOCK = 1021;
    static constexpr int IDC_SERIAL_TEXT = 1024;
    static constexpr int IDC_APPLY = 1025;
    static constexpr int IDC_CONFIGURATION_NAME = 1026;
    static constexpr int IDC_FIRST_LINE_LABEL = 1027;
    static constexpr int IDC_FIRST_LINE_SPIN = 1031;
    static constexpr int IDC_REMOVE = 1048;
    // "Ignore FVALID", "Ignore LVALID", "Ignore DVALID".
    static constexpr int IDC_FIRST_IGNORE = 1155;
    static constexpr int IDC_REPLY_TEXT = 1166;
    static constexpr int IDC_SETUP = 1170;
    static constexpr int IDC_AUTODETECT = 1179;
    // "Left", "Top", "Right", "Bottom".
    static constexpr int IDC_FIRST_ROI_EDIT = 1180;
    static constexpr int IDC_ENABLE_ROI = 1184;

    static constexpr int kControlLines = 4;
    // A control line's states, as its label names them.
    enum LineState { kLineInput = 0, kLineLow = 1, kLineHigh = 2 };

    CCamCfgDlg(QWidget *view, StoredConfigurations &configurations);

    // Shows `record` (null: the page's own), the name, and the Bayer pattern when `pipe` is
    // the Bayer pipe (its parameter block in `pipeParams`).
    void refresh(const KvSourceConfig *record, const QString &name, const GUID &pipe, const uint32_t *pipeParams);
    // The view's refresh: the Birch's stored default camera configuration, as the board opens
    // with it.
    void refreshFromStore();

    // The record as the controls have edited it.
    const KvSourceConfig &record() const { return record_; }

private:
    void addControls();
    void modeChosen(int entry);
    void sizeEdited(QLineEdit *edit, int32_t &field);
    void sizeStepped(QLineEdit *edit, int32_t &field, int delta);
    void ignoreClicked(int bit, bool checked);
    void enableRoi(bool enabled);
    void lineStepped(int line, int delta);
    void showLine(int line);
    void recomputeLineMasks();
    void sendString();
    void setup();
    void apply();
    void remove();
    // Stores the payload's record and pipe as the named camera configuration and makes it the
    // Birch's default; false when the library refused.
    bool store(const CCameraLinkPayload &payload);

    StoredConfigurations &configurations_;
    // Zero until refreshed: every size from the camera, no pipe, lines all inputs.
    KvSourceConfig record_{};
    int bayer_ = 0;
    int lineStates_[kControlLines] = {};

    QComboBox *mode_;
    QLineEdit *width_;
    QLineEdit *height_;
    QComboBox *bayerMode_;
    QCheckBox *ignore_[3];
    QPushButton *autodetect_;
    QCheckBox *enableRoi_;
    QLineEdit *roi_[4];
    QLabel *lineLabels_[kControlLines];
    QLineEdit *serialText_;
    QLineEdit *replyText_;
    QLineEdit *name_;
};

}  // namespace korvo::viewer
