// The Camera Link page's controls and their handlers. The controls edit the page's record in
// place; Apply and Remove reach the configuration file through the Birch's stored-
// configuration object, and Send String and Setup the current device's serial port.
#include "pages/cam_cfg_dlg.h"

#include "controls/message_box.h"
#include "controls/viewer_message.h"
#include "model/device_list.h"
#include "model/identifiers.h"
#include "model/stored_configurations.h"
#include "pages/serial_setup_dlg.h"
#include "pages/serial_text.h"
#include "pages/up_down.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvo::viewer {
namespace {

struct Mode {
    const char *text;
    int32_t value;
};
// The value is the record's cameraLinkMode code. The combo entry index equals the position in this
// array, which modeChosen and refresh both rely on; code 1 is not offered.
constexpr Mode kModes[] = {{"8-bit", 0}, {"10-bit", 2}, {"24-bit RGB", 3}, {"Dual 8-bit", 4}, {"Dual 10-bit", 5}};

// The Bayer combo lists None, then patterns 1 to 4, so the entry index is the pattern number
// itself.
constexpr int kBayerPatterns = 4;
// The Bayer pattern's 16 bits lie at byte 32 of the pipe's parameter block.
constexpr int kBayerWord = 8;

// "Ignore FVALID", "Ignore LVALID", "Ignore DVALID" and their bits in ignoreValidFlags.
struct IgnoreBox {
    const char *text;
    uint16_t bit;
};
// Box k controls bit 4, 2 or 1 of ignoreValidFlags, in the order the boxes are laid out.
constexpr IgnoreBox kIgnoreBoxes[] = {{"Ignore FVALID", 4}, {"Ignore LVALID", 2}, {"Ignore DVALID", 1}};

constexpr const char *kRoiNames[] = {"Left", "Top", "Right", "Bottom"};
constexpr const char *kLineStateNames[] = {"Input", "Low", "High"};

// The 255-byte limit applies both to the edit's length and to the local 8-bit bytes sendString
// takes from it.
constexpr int kMostSerialBytes = 255;
// The reply buffer gets one byte more than this, so the received text always ends in a zero.
constexpr uint32_t kReplyCapacity = 127;
// 65535 is the largest value the 16-bit region fields can hold, and it caps the number edits.
constexpr int kMostSide = 65535;

const QString kCaption = QStringLiteral("Korvoscope");

void showError(QWidget *page, const char *text) {
    showMessageBox(page, QString::fromLatin1(text), kCaption, QMessageBox::Critical);
}

// The validator admits only 0 to `most`; the edit is sized to six digits plus 12 pixels of
// padding.
QLineEdit *numberEdit(QWidget *parent, int most) {
    auto *edit = new QLineEdit(parent);
    edit->setValidator(new QIntValidator(0, most, edit));
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    return edit;
}

// A number range check of the region: both ends 0 is the whole side.
bool RoiSideFits(int first, int &last, int side) {
    // Returns whether the span last - first lies between 1 and `side`. Ends of 0 and 0 become the
    // whole side: with width 640, right becomes 640 through the reference. With 10 and 650 the
    // span is 640, which fits; with 100 and 100 the span is 0, which is refused.
    if (first == 0 && last == 0) {
        last = side;
        return true;
    }
    return last - first >= 1 && last - first <= side;
}

}  // namespace

CCamCfgDlg::CCamCfgDlg(QWidget *view, StoredConfigurations &configurations)
    : CConfigPage(view, IDD), configurations_(configurations) {
    addControls();
    // The record is still all zero here, so the page opens showing 8-bit, size 0, no Bayer
    // pattern, every line Input and the region off.
    refresh(nullptr, QString(), GUID{}, nullptr);
}

void CCamCfgDlg::addControls() {
    QWidget *band = controlBand();
    auto *rows = new QVBoxLayout(band);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    auto label = [band](const char *text) { return new QLabel(QString::fromLatin1(text), band); };

    // Six rows: the picture's format, the valid signals, the region, the control lines, the
    // serial line, and the configuration's name with what is done with it.
    auto *format = new QHBoxLayout;
    format->addWidget(label("Camera Link Mode"));
    // withId tags each widget with its dialog control id.
    mode_ = withId(new QComboBox(band), IDC_CAMERA_LINK_MODE);
    for (const Mode &mode : kModes) mode_->addItem(QString::fromLatin1(mode.text));
    format->addWidget(mode_);
    format->addSpacing(12);
    format->addWidget(label("Width"));
    width_ = withId(numberEdit(band, kMostSide), IDC_WIDTH);
    auto *widthSpin = withId(new CUpDown(band), IDC_WIDTH_SPIN);
    format->addWidget(width_);
    format->addWidget(widthSpin);
    format->addSpacing(12);
    format->addWidget(label("Height"));
    height_ = withId(numberEdit(band, kMostSide), IDC_HEIGHT);
    auto *heightSpin = withId(new CUpDown(band), IDC_HEIGHT_SPIN);
    format->addWidget(height_);
    format->addWidget(heightSpin);
    format->addSpacing(12);
    format->addWidget(label("Bayer Mode"));
    bayerMode_ = withId(new QComboBox(band), IDC_BAYER_MODE);
    bayerMode_->addItem(QStringLiteral("None"));
    for (int pattern = 1; pattern <= kBayerPatterns; ++pattern)
        bayerMode_->addItem(QStringLiteral("Bayer %1").arg(pattern));
    format->addWidget(bayerMode_);
    format->addStretch();
    rows->addLayout(format);

    auto *validSignals = new QHBoxLayout;
    for (int k = 0; k < 3; ++k) {
        // Check boxes take consecutive ids from IDC_FIRST_IGNORE. The bit is captured by value so
        // each lambda keeps its own.
        ignore_[k] = withId(new QCheckBox(QString::fromLatin1(kIgnoreBoxes[k].text), band), IDC_FIRST_IGNORE + k);
        validSignals->addWidget(ignore_[k]);
        const uint16_t bit = kIgnoreBoxes[k].bit;
        connect(ignore_[k], &QCheckBox::clicked, this, [this, bit](bool checked) { ignoreClicked(bit, checked); });
    }
    validSignals->addSpacing(24);
    validSignals->addWidget(label("Pixel Clock"));
    auto *pixelClock = withId(new QLineEdit(QStringLiteral("Auto"), band), IDC_PIXEL_CLOCK);
    pixelClock->setReadOnly(true);
    pixelClock->setMaximumWidth(pixelClock->fontMetrics().horizontalAdvance(QStringLiteral("Auto")) + 16);
    validSignals->addWidget(pixelClock);
    validSignals->addStretch();
    // Detection needs the board to load a signal-detection program over peripheral bus 8,
    // which the library's boards do not take: the button stays disabled.
    autodetect_ = withId(new QPushButton(QStringLiteral("Autodetect"), band), IDC_AUTODETECT);
    autodetect_->setEnabled(false);
    validSignals->addWidget(autodetect_);
    rows->addLayout(validSignals);

    auto *region = new QHBoxLayout;
    enableRoi_ = withId(new QCheckBox(QStringLiteral("Enable ROI"), band), IDC_ENABLE_ROI);
    region->addWidget(enableRoi_);
    for (int k = 0; k < 4; ++k) {
        region->addSpacing(8);
        region->addWidget(label(kRoiNames[k]));
        roi_[k] = withId(numberEdit(band, kMostSide), IDC_FIRST_ROI_EDIT + k);
        region->addWidget(roi_[k]);
    }
    region->addStretch();
    rows->addLayout(region);

    auto *lines = new QHBoxLayout;
    for (int line = 0; line < kControlLines; ++line) {
        // The label's minimum width fits its longest text, so it does not change size as the state
        // moves between Input, Low and High.
        lineLabels_[line] = withId(new QLabel(band), IDC_FIRST_LINE_LABEL + line);
        lineLabels_[line]->setMinimumWidth(
            lineLabels_[line]->fontMetrics().horizontalAdvance(QStringLiteral("Line4 : Input")));
        auto *spin = withId(new CUpDown(band), IDC_FIRST_LINE_SPIN + line);
        lines->addWidget(lineLabels_[line]);
        lines->addWidget(spin);
        lines->addSpacing(20);
        // The spin's delta moves the line's state one step along Input, Low, High.
        connect(spin, &CUpDown::stepped, this, [this, line](int delta) { lineStepped(line, delta); });
    }
    lines->addStretch();
    rows->addLayout(lines);

    auto *serial = new QHBoxLayout;
    serial->addWidget(label("Serial"));
    serialText_ = withId(new QLineEdit(band), IDC_SERIAL_TEXT);
    serialText_->setMaxLength(kMostSerialBytes);
    serial->addWidget(serialText_, 1);
    auto *send = withId(new QPushButton(QStringLiteral("Send String"), band), IDC_SEND_STRING);
    serial->addWidget(send);
    serial->addSpacing(8);
    serial->addWidget(label("Reply"));
    replyText_ = withId(new QLineEdit(band), IDC_REPLY_TEXT);
    replyText_->setReadOnly(true);
    serial->addWidget(replyText_, 1);
    auto *setupButton = withId(new QPushButton(QStringLiteral("Setup"), band), IDC_SETUP);
    serial->addWidget(setupButton);
    rows->addLayout(serial);

    auto *configuration = new QHBoxLayout;
    configuration->addWidget(label("Configuration Name"));
    name_ = withId(new QLineEdit(band), IDC_CONFIGURATION_NAME);
    configuration->addWidget(name_, 1);
    auto *applyButton = withId(new QPushButton(QStringLiteral("Apply"), band), IDC_APPLY);
    auto *removeButton = withId(new QPushButton(QStringLiteral("Remove"), band), IDC_REMOVE);
    configuration->addWidget(applyButton);
    configuration->addWidget(removeButton);
    configuration->addStretch(1);
    rows->addLayout(configuration);
    rows->addStretch();

    // activated reports the entry index, which modeChosen reads as an index into kModes.
    connect(mode_, &QComboBox::activated, this, &CCamCfgDlg::modeChosen);
    // Qt emits editingFinished only when the validator accepts the text, so the field receives a
    // number from 0 to 65535. The lambda binds the record_ member by reference.
    connect(width_, &QLineEdit::editingFinished, this, [this] { sizeEdited(width_, record_.width); });
    connect(height_, &QLineEdit::editingFinished, this, [this] { sizeEdited(height_, record_.height); });
    connect(widthSpin, &CUpDown::stepped, this, [this](int delta) { sizeStepped(width_, record_.width, delta); });
    connect(heightSpin, &CUpDown::stepped, this, [this](int delta) { sizeStepped(height_, record_.height, delta); });
    // The Bayer choice lives only in bayer_; apply turns it into the pipe block.
    connect(bayerMode_, &QComboBox::activated, this, [this](int entry) { bayer_ = entry; });
    connect(enableRoi_, &QCheckBox::clicked, this, &CCamCfgDlg::enableRoi);
    connect(send, &QPushButton::clicked, this, &CCamCfgDlg::sendString);
    connect(setupButton, &QPushButton::clicked, this, &CCamCfgDlg::setup);
    connect(applyButton, &QPushButton::clicked, this, &CCamCfgDlg::apply);
    connect(removeButton, &QPushButton::clicked, this, &CCamCfgDlg::remove);
}

void CCamCfgDlg::refresh(const KvSourceConfig *record, const QString &name, const GUID &pipe,
                         const uint32_t *pipeParams) {
    // With a null record the page keeps record_ as it stands: either the constructor's zero record
    // or the last edits.
    if (record) record_ = *record;
    int modeEntry = 0;
    // A mode code not found in kModes leaves entry 0 selected.
    for (int entry = 0; entry < int(std::size(kModes)); ++entry)
        if (kModes[entry].value == record_.cameraLinkMode) modeEntry = entry;
    mode_->setCurrentIndex(modeEntry);
    width_->setText(QString::number(record_.width));
    height_->setText(QString::number(record_.height));

    bayer_ = 0;
    // Word 8 is byte 32 of the block; only its low 16 bits are taken. When the pipe is not the
    // Bayer pipe, or there is no block, the pattern stays 0 (None).
    if (pipeParams && SameIdentifier(pipe, KV_PIPE_BAYER)) bayer_ = uint16_t(pipeParams[kBayerWord]);
    // A pattern the list does not have shows as none rather than as nothing.
    if (bayer_ > kBayerPatterns) bayer_ = 0;
    bayerMode_->setCurrentIndex(bayer_);

    for (int k = 0; k < 3; ++k) ignore_[k]->setChecked(record_.ignoreValidFlags & kIgnoreBoxes[k].bit);
    for (int line = 0; line < kControlLines; ++line) {
        const uint16_t bit = uint16_t(1u << line);
        lineStates_[line] = !(record_.cameraControlDirection & bit) ? kLineInput
                            : (record_.cameraControlDefault & bit)  ? kLineHigh
                                                                    : kLineLow;
        showLine(line);
    }
    name_->setText(name);

    // Any nonzero edge counts as an enabled region; all four at zero means the region is off.
    const uint16_t roi[4] = {record_.roiLeft, record_.roiTop, record_.roiRight, record_.roiBottom};
    bool anyRoi = false;
    for (int k = 0; k < 4; ++k) {
        roi_[k]->setText(QString::number(roi[k]));
        anyRoi = anyRoi || roi[k] != 0;
    }
    enableRoi_->setChecked(anyRoi);
    // setChecked does not emit clicked, so the edits' enabled state has to be set here directly.
    enableRoi(anyRoi);
}

void CCamCfgDlg::refreshFromStore() {
    CCameraLinkConfig &stored = configurations_.CameraLink();
    GUID configuration{};
    // Reads the default selection among the stored Camera Link configurations; a failed read
    // leaves the all-zero GUID.
    stored.GetDefaultSelection(&configuration, nullptr, nullptr);
    KvSourceConfig record{};
    // Zero means the library found the configuration and filled the record.
    const bool known = kvGetSourceConfiguration(&configuration, &record) == 0;
    GUID pipe{};
    // The first word holds the block's byte size (64 words x 4 = 256); the remaining words start
    // at zero.
    uint32_t params[CCameraLinkPayload::kBayerBlockWords * 4] = {sizeof params};
    // When the pipe cannot be read, the pipe is cleared so refresh shows no Bayer pattern.
    if (kvGetSourceConfigurationPipe(&configuration, 0, &pipe, params) != 0) pipe = GUID{};
    // The board's own configuration is not in the store: the page then keeps its record.
    refresh(known ? &record : nullptr, QString::fromStdU16String(stored.ConfigName()), pipe, params);
}

void CCamCfgDlg::modeChosen(int entry) { record_.cameraLinkMode = kModes[entry].value; }

// toInt gives 0 for empty text.
void CCamCfgDlg::sizeEdited(QLineEdit *edit, int32_t &field) { field = edit->text().toInt(); }

void CCamCfgDlg::sizeStepped(QLineEdit *edit, int32_t &field, int delta) {
    // Clamped below at 0 only; the text is rewritten so the edit matches the field. For example,
    // "10" with delta -1 gives 9, and "0" with delta -1 stays 0.
    field = std::max(0, edit->text().toInt() + delta);
    edit->setText(QString::number(field));
}

// `bit` is a single bit from kIgnoreBoxes; clearing it uses its complement, so the other flags are
// kept.
void CCamCfgDlg::ignoreClicked(int bit, bool checked) {
    if (checked)
        record_.ignoreValidFlags |= uint16_t(bit);
    else
        record_.ignoreValidFlags &= uint16_t(~bit);
}

void CCamCfgDlg::enableRoi(bool enabled) {
    for (QLineEdit *edit : roi_) edit->setEnabled(enabled);
}

void CCamCfgDlg::lineStepped(int line, int delta) {
    // The state is held between Input (0) and High (2); stepping past either end leaves it there.
    lineStates_[line] = std::clamp(lineStates_[line] + delta, int(kLineInput), int(kLineHigh));
    showLine(line);
    recomputeLineMasks();
}

void CCamCfgDlg::showLine(int line) {
    lineLabels_[line]->setText(
        QStringLiteral("Line%1 : %2").arg(line + 1).arg(QString::fromLatin1(kLineStateNames[lineStates_[line]])));
}

// Rebuilds both masks from all four line states at once, so bits above the control lines always
// come out zero.
void CCamCfgDlg::recomputeLineMasks() {
    uint16_t direction = 0, levels = 0;
    for (int line = 0; line < kControlLines; ++line) {
        const uint16_t bit = uint16_t(1u << line);
        if (lineStates_[line] != kLineInput) direction |= bit;
        if (lineStates_[line] == kLineHigh) levels |= bit;
    }
    record_.cameraControlDirection = direction;
    record_.cameraControlDefault = levels;
}

void CCamCfgDlg::sendString() {
    // Truncation happens before escapes are decoded, so the bytes sent can be fewer than 255.
    QByteArray text = serialText_->text().toLocal8Bit().left(kMostSerialBytes);
    const std::string bytes = DecodeSerialEscapes(std::string_view(text.constData(), size_t(text.size())));
    char reply[kReplyCapacity + 1] = {};
    // Passed in as the buffer's capacity and read back as the reply's length.
    uint32_t received = kReplyCapacity;
    // The reply takes up to the receive time-out to come: say the page is busy meanwhile.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // A nonzero result counts as failure; the reply box is then cleared.
    const int result = Devices().Device(-1).SerialExchange(bytes.data(), uint32_t(bytes.size()), reply, &received);
    QGuiApplication::restoreOverrideCursor();
    if (result != 0) {
        showError(this, "Error sending the serial string");
        replyText_->clear();
        return;
    }
    // The reply goes back through EncodeSerialReply before it is shown.
    const std::string shown = EncodeSerialReply(std::string_view(reply, received));
    replyText_->setText(QString::fromLocal8Bit(shown.data(), qsizetype(shown.size())));
}

void CCamCfgDlg::setup() {
    CDevice &device = Devices().Device(-1);
    CSerialSetupDlg dialog(this, device.GetSerialSettings());
    // Settings are written back only on Accept; Cancel leaves the port as it was.
    if (dialog.exec() == QDialog::Accepted) device.SetSerialSettings(dialog.settings());
}

void CCamCfgDlg::apply() {
    int left = 0, top = 0, right = 0, bottom = 0;
    // With the box unchecked all four edges stay 0, which refresh reads back as the region being
    // off.
    if (enableRoi_->isChecked()) {
        left = roi_[0]->text().toInt();
        top = roi_[1]->text().toInt();
        right = roi_[2]->text().toInt();
        bottom = roi_[3]->text().toInt();
        // Checked against record_'s width and height, so a size must be committed before Apply.
        // RoiSideFits can widen right or bottom from a 0, 0 pair.
        if (!RoiSideFits(left, right, record_.width) || !RoiSideFits(top, bottom, record_.height)) {
            showError(this, "Invalid ROI values");
            return;
        }
    }
    // The region is written before the name check, so record_ keeps it even when Apply stops for
    // lack of a name.
    record_.roiLeft = uint16_t(left);
    record_.roiTop = uint16_t(top);
    record_.roiRight = uint16_t(right);
    record_.roiBottom = uint16_t(bottom);
    const std::u16string name = name_->text().toStdU16String();
    if (name.empty()) {
        showError(this, "Enter a name for the new configuration");
        return;
    }
    CCameraLinkPayload payload;
    // Points into `name`, which lives until apply returns.
    payload.name = name.c_str();
    payload.record = record_;
    // With no pattern, pipe and pipeParams stay zero; store reads the zero first word as "no
    // pipe".
    if (bayer_ != 0) {
        payload.pipe = KV_PIPE_BAYER;
        // The block's first word is its size in bytes: 16 words x 4 = 64.
        payload.pipeParams[0] = sizeof payload.pipeParams;
        payload.pipeParams[kBayerWord] = uint32_t(bayer_);
    }
    if (!store(payload)) {
        showError(this, "The configuration could not be stored under that name");
        return;
    }
    // wparam 1 with the address of the local payload.
    sendViewerMessage(view(), WM_CAMERALINKINPUT, 1, reinterpret_cast<intptr_t>(&payload));
}

bool CCamCfgDlg::store(const CCameraLinkPayload &payload) {
    GUID configuration{};
    // If creation fails there is nothing to undo, so the method returns false at once.
    if (kvCreateSourceConfiguration(&payload.record, &configuration) != 0) return false;
    // The pipe is set only when the block has a size. Because of short-circuit evaluation,
    // StoreSelectionAs runs only if creation and the pipe step both succeeded.
    const bool stored = (payload.pipeParams[0] == 0 ||
                         kvSetSourceConfigurationPipe(&configuration, 0, &payload.pipe, payload.pipeParams) == 0) &&
                        configurations_.CameraLink().StoreSelectionAs(payload.name, configuration) == KV_S_OK;
    // What the file refused (a name that is no XML name) refers to nothing: it goes at once
    // rather than when the file is closed.
    if (!stored) kvDeleteSourceConfiguration(&configuration);
    return stored;
}

void CCamCfgDlg::remove() {
    const std::u16string name = name_->text().toStdU16String();
    if (name.empty()) {
        showError(this, "Enter a name for the configuration to be removed");
        return;
    }
    // Any result other than KV_S_OK is reported as a missing name.
    if (configurations_.CameraLink().DeleteConfiguration(name.c_str()) != KV_S_OK)
        showError(this, "There is no configuration of that name");
}

}  // namespace korvo::viewer
