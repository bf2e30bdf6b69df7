// The camera configuration pages against emulated boards (two Alders, a Cedar and a Birch with
// its Camera Link camera) and real configuration files in a temporary folder: what each
// control sends to the view, applies to the board and stores in the file, the adjustment
// bars' rules, the Camera Link page's serial strings, region checks, messages, and Apply and
// Remove.
#include "controls/message_box.h"
#include "controls/viewer_message.h"
#include "emulator_process.h"
#include "model/adjustment_key.h"
#include "model/device_list.h"
#include "model/input_table.h"
#include "model/stored_configurations.h"
#include "pages/adjustment_table.h"
#include "pages/cam_cfg_dlg.h"
#include "pages/cam_cfg_dlg_a.h"
#include "pages/cam_cfg_dlg_cedar.h"
#include "pages/serial_setup_dlg.h"
#include "pages/serial_text.h"
#include "pages/up_down.h"
#include "test_view.h"

#include <korvo/korvo.h>

#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace korvo::viewer;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

namespace {

// The machine the tests run on: two Alders, a Birch (board 2, which its camera answers to) and
// a Cedar.
constexpr const char *kBoards = "alder:2,alder:2,birch:5,cedar:1";
// Must match the number of entries in kBoards; main checks that enumeration finds exactly this
// many, and useBoard walks indices 0 to 3.
constexpr int kBoardCount = 4;
constexpr int kBirchBoard = 2;

// Set once in main to the emulator living on main's stack, so it stays valid for every test that
// emulatorSerial serves.
RunningEmulator *emulator = nullptr;

// One message box as the hook installed in init caught it, kept so a test can check text, caption
// and icon without a modal box ever appearing.
struct ShownMessage {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
};

// Looks a control up by its id and casts it to the kind the test expects; a missing control or one
// of another kind stops the whole run through qFatal instead of returning null.
template <typename Control>
Control *controlOf(CConfigPage &page, int id) {
    auto *control = qobject_cast<Control *>(page.control(id));
    if (!control) qFatal("no control %d of the expected kind on page %d", id, page.dialogId());
    return control;
}

// The first listed board of the type, made current and open.
CDevice &useBoard(BoardType type) {
    // Scans in listing order, so for Alder this always lands on index 0, never the second Alder;
    // selecting before opening makes the board the one the pages act on.
    for (int index = 0; index < kBoardCount; ++index) {
        CDevice &device = Devices().Device(index);
        if (device.Type() == type) {
            Devices().Select(index);
            device.Open();
            return device;
        }
    }
    qFatal("no board of the type listed");
}

// A thumb drag to `position`, as the mouse would make it.
void drag(QScrollBar *bar, int position) {
    // Holding the thumb down while moving makes the change a slider move rather than a plain
    // setValue, and releasing it ends the drag, so a page reacting to moves or releases sees the
    // same signals a mouse would give.
    bar->setSliderDown(true);
    bar->setSliderPosition(position);
    bar->setSliderDown(false);
}

// Reads adjustment `adjustment` of input 0 from the device Device(-1) returns; any non-zero status
// from the library gives -1, which no check in this file expects.
int boardAdjustment(const GUID &adjustment) {
    int value = -1;
    if (kvGetInputAdjustment(Devices().Device(-1).Handle(), 0, &adjustment, &value) != 0) return -1;
    return value;
}

// Narrows each UTF-16 unit to a char for the stream, then copies the whole file through rdbuf into
// one string for substring searches.
std::string fileText(const std::u16string &path) {
    std::ifstream file(std::string(path.begin(), path.end()));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A setting as it stands in the file, read through a handle of its own.
QString storedSetting(const std::u16string &path, const std::u16string &key) {
    // A separate handle reads what is on disk, not what StoredConfigurations holds in memory,
    // which is why the tests call closeConfigurations before using this.
    KvHandle config = kvOpenConfigW(path.c_str());
    char16_t text[256] = u"(absent)";
    kvGetConfigValueW(config, key.c_str(), text, 256, nullptr);
    kvCloseConfig(config);
    return QString::fromStdU16String(text);
}

// Asks the running emulator for the serial state of the Birch's board number; the tests search
// this text for fields such as "last_command=" and "line=".
std::string emulatorSerial() { return emulator->Ctl({"serial", std::to_string(kBirchBoard)}).out; }

}  // namespace

// Each test slot gets a fresh folder, file, store and view from init and loses them in cleanup, so
// nothing written by one test is seen by the next; only the emulated boards persist across tests.
class PagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir_;
    std::u16string path_;
    std::unique_ptr<StoredConfigurations> configurations_;
    std::unique_ptr<CTestView> view_;
    // Filled by the message box hook that init installs, in the order the boxes were raised.
    std::vector<ShownMessage> boxes_;

    // The objects the view and the pages hold on to, opened again on the test's file.
    void openConfigurations() { configurations_->Open(path_.c_str()); }
    // Writes what the pages changed, as the application does at exit.
    void closeConfigurations() { configurations_->Close(); }

    // The analog page as the view has it after selecting composite NTSC CCIR, input 0.
    CCamCfgDlgA &analogPage() {
        // The page is made on the first Alder, given variant 2 (the "usual" row of
        // boardVariantsHideAndShowInputs) and refreshed to composite, NTSC, CCIR, input 0.
        useBoard(BoardType::kAlder);
        auto *page = new CCamCfgDlgA(view_.get(), *configurations_);
        view_->setAnalogPage(page);
        page->setBoardVariant(2);
        page->refresh(kInputComposite, true, true, 0);
        // Called after refresh so that messages raised while building the page are not counted;
        // the tests then check that one click gives exactly one received message.
        view_->forget();
        return *page;
    }

    CCamCfgDlgA &analogPageOn(int type) {
        CCamCfgDlgA &page = analogPage();
        // The eight input buttons have consecutive ids starting at IDC_FIRST_INPUT_TYPE in the
        // order buttonType lists, so id 1049 is composite and 1050 S-Video; a type not in the list
        // leaves id at the first button.
        int id = CCamCfgDlgA::IDC_FIRST_INPUT_TYPE;
        for (int k = 0; k < 8; ++k)
            if (buttonType(k) == type) id += k;
        controlOf<QRadioButton>(page, id)->click();
        return page;
    }

    // k must be 0 to 7; the order fixes which button id each input type has.
    static int buttonType(int k) {
        constexpr int kTypes[] = {kInputComposite, kInputSVideo, kInputRs170,     kInputRgb,
                                  kInputRgbSync,   kInputYPbPr,  kInputYPbPrSync, kInputHdSdi};
        return kTypes[k];
    }

    // Made on the Birch, whose camera answers the serial strings; unlike analogPage this neither
    // registers the page with the view nor clears its received messages.
    CCamCfgDlg &cameraLinkPage() {
        useBoard(BoardType::kBirch);
        return *new CCamCfgDlg(view_.get(), *configurations_);
    }

    // The configuration the analog page keys its values under for a choice.
    static GUID keyConfiguration(int type, bool ntsc, bool ccir) {
        // FindInputRow is dereferenced without a check, so the type, standard and sampling must
        // name a row the input table has.
        return AdjustmentConfiguration(InputConfiguration(*FindInputRow(type, ntsc, ccir)));
    }

    int storedInteger(const std::u16string &key, int fallback) {
        return configurations_->ForBoardType(BoardType::kAlder).GetIntegerValue(key.c_str(), fallback);
    }

    // Only the bars are counted, not their labels; hdSdiLeavesOneIndexAndHidesEverySlot checks the
    // labels separately.
    int slotsShown(CCamCfgDlgA &page) {
        int shown = 0;
        for (int k = 0; k < kAdjustmentSlots; ++k)
            shown += !controlOf<QScrollBar>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_BAR + k)->isHidden();
        return shown;
    }

private slots:
    void init() {
        // A temporary folder per test makes every configuration file start out absent, so any
        // stored value a test sees was written during that test.
        dir_ = std::make_unique<TempDir>();
        const std::string narrow = dir_->Path() + "/kvconfig.kvx";
        path_.assign(narrow.begin(), narrow.end());
        configurations_ = std::make_unique<StoredConfigurations>();
        openConfigurations();
        view_ = std::make_unique<CTestView>(*configurations_);
        boxes_.clear();
        // Replaces the real message box for the whole test so that failures in the pages are
        // recorded in boxes_ rather than blocking on a modal dialog.
        setMessageBoxHook([this](const QString &text, const QString &caption, QMessageBox::Icon icon) {
            boxes_.push_back({text, caption, icon});
        });
    }

    void cleanup() {
        // Teardown runs in reverse of construction: the hook goes first because it captures this,
        // the view before the store it was given by reference, and the folder last so its files
        // outlive both.
        setMessageBoxHook(nullptr);
        view_.reset();
        configurations_.reset();
        dir_.reset();
    }

    // ---- The analog page ----

    void hdSdiLeavesOneIndexAndHidesEverySlot() {
        // Variant 4 is the HD-SDI board; before HD-SDI is chosen, composite still shows four
        // adjustment bars and nine input indices.
        CCamCfgDlgA &page = analogPage();
        page.setBoardVariant(4);
        QCOMPARE(slotsShown(page), 4);
        QCOMPARE(controlOf<QComboBox>(page, CCamCfgDlgA::IDC_INPUT_INDEX)->count(), 9);

        // The first click after analogPage is the only message the view receives, and it must
        // carry the HD-SDI type.
        controlOf<QRadioButton>(page, CCamCfgDlgA::IDC_HD_SDI)->click();
        QCOMPARE(view_->received().size(), size_t(1));
        QCOMPARE(view_->received()[0].choice.type, kInputHdSdi);
        QCOMPARE(controlOf<QComboBox>(page, CCamCfgDlgA::IDC_INPUT_INDEX)->count(), 1);
        QCOMPARE(slotsShown(page), 0);
        for (int k = 0; k < kAdjustmentSlots; ++k) {
            QVERIFY(controlOf<QLabel>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_LABEL + k)->isHidden());
            QVERIFY(controlOf<QLabel>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_VALUE + k)->isHidden());
        }
        // With HD-SDI the standard, sampling and offset controls are expected disabled; the id
        // printed on failure tells which one was still enabled.
        for (int id : {CCamCfgDlgA::IDC_NTSC, CCamCfgDlgA::IDC_PAL, CCamCfgDlgA::IDC_CCIR,
                       CCamCfgDlgA::IDC_SQUARE_PIXEL, CCamCfgDlgA::IDC_X_OFFSET, CCamCfgDlgA::IDC_Y_OFFSET})
            QVERIFY2(!page.control(id)->isEnabled(), qPrintable(QString::number(id)));

        // Going back to composite must enable them again, so HD-SDI disables them only while it is
        // chosen.
        controlOf<QRadioButton>(page, CCamCfgDlgA::IDC_FIRST_INPUT_TYPE)->click();
        QVERIFY(page.control(CCamCfgDlgA::IDC_NTSC)->isEnabled());
        QVERIFY(page.control(CCamCfgDlgA::IDC_X_OFFSET)->isEnabled());
    }

    void boardVariantsHideAndShowInputs_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("indexShown");
        QTest::addColumn<bool>("componentInputsShown");
        QTest::addColumn<bool>("hdSdiShown");
        // Each row gives a board variant and which groups of controls must be visible: the input
        // index with its label and auto RGB gain, buttons 1051 to 1055, and the HD-SDI button.
        QTest::newRow("usual") << 2 << true << true << false;
        QTest::newRow("composite only") << 3 << false << false << false;
        QTest::newRow("HD-SDI") << 4 << true << true << true;
    }

    void boardVariantsHideAndShowInputs() {
        QFETCH(int, variant);
        QFETCH(bool, indexShown);
        QFETCH(bool, componentInputsShown);
        QFETCH(bool, hdSdiShown);
        CCamCfgDlgA &page = analogPage();
        page.setBoardVariant(variant);
        QCOMPARE(!page.control(CCamCfgDlgA::IDC_INPUT_INDEX)->isHidden(), indexShown);
        QCOMPARE(!page.control(CCamCfgDlgA::IDC_INPUT_INDEX_LABEL)->isHidden(), indexShown);
        QCOMPARE(!page.control(CCamCfgDlgA::IDC_AUTO_RGB_GAIN)->isHidden(), indexShown);
        // Ids 1051 to 1055 are the RS-170, RGB, RGB + Sync, YPbPr and YPbPr + Sync buttons, shown
        // or hidden together.
        for (int id = 1051; id <= 1055; ++id) QCOMPARE(!page.control(id)->isHidden(), componentInputsShown);
        // Composite (1049) and S-Video (1050) must stay visible on every variant, including
        // "composite only".
        QVERIFY(!page.control(1049)->isHidden() && !page.control(1050)->isHidden());
        QCOMPARE(!page.control(CCamCfgDlgA::IDC_HD_SDI)->isHidden(), hdSdiShown);
    }

    void choicesGoToTheViewAndItsStoredSelection_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("ntsc");
        QTest::addColumn<int>("ccir");
        QTest::addColumn<int>("entries");
        // Each row names the button to click, the type, standard and sampling the view must
        // receive, and how many input indices the type offers: 9 for composite and RS-170, 6 for
        // S-Video, 3 for the RGB and YPbPr inputs.
        QTest::newRow("PAL") << CCamCfgDlgA::IDC_PAL << int(kInputComposite) << 0 << 1 << 9;
        QTest::newRow("square pixel") << CCamCfgDlgA::IDC_SQUARE_PIXEL << int(kInputComposite) << 1 << 0 << 9;
        QTest::newRow("SVideo") << 1050 << int(kInputSVideo) << 1 << 1 << 6;
        QTest::newRow("RS-170") << 1051 << int(kInputRs170) << 1 << 1 << 9;
        QTest::newRow("RGB + Sync") << 1053 << int(kInputRgbSync) << 1 << 1 << 3;
        QTest::newRow("YPbPr") << 1054 << int(kInputYPbPr) << 1 << 1 << 3;
    }

    void choicesGoToTheViewAndItsStoredSelection() {
        QFETCH(int, button);
        QFETCH(int, type);
        QFETCH(int, ntsc);
        QFETCH(int, ccir);
        QFETCH(int, entries);
        CCamCfgDlgA &page = analogPage();
        controlOf<QRadioButton>(page, button)->click();
        auto *index = controlOf<QComboBox>(page, CCamCfgDlgA::IDC_INPUT_INDEX);
        QCOMPARE(index->count(), entries);
        QCOMPARE(index->itemText(entries - 1), QString::number(entries));
        // setCurrentIndex alone emits no activated signal, so the test emits it as a user's pick
        // would.
        index->setCurrentIndex(2);
        emit index->activated(2);

        // Two messages: the button click sends index 0, then activating entry 2 sends index 2,
        // both with the same type, standard and sampling.
        QCOMPARE(view_->received().size(), size_t(2));
        for (const ReceivedMessage &got : view_->received()) {
            QCOMPARE(got.message, WM_ANALOGINPUT);
            QCOMPARE(got.choice.type, type);
            QCOMPARE(got.choice.ntsc, ntsc);
            QCOMPARE(got.choice.ccir, ccir);
            // Every reserved byte of the choice must be zero, so the page is expected to clear the
            // whole structure it sends.
            QVERIFY(std::all_of(std::begin(got.choice.reserved), std::end(got.choice.reserved),
                                [](uint8_t byte) { return byte == 0; }));
        }
        // For PAL the row expects ntsc 0 and ccir 1, and for square pixel ntsc 1 and ccir 0, so
        // each standard button changes only its own field.
        QCOMPARE(view_->received()[0].choice.inputIndex, 0);
        QCOMPARE(view_->received()[1].choice.inputIndex, 2);
        QVERIFY(view_->lastSource() != 0);
        QVERIFY(controlOf<QRadioButton>(page, button)->isChecked());
        QCOMPARE(index->currentIndex(), 2);
    }

    void autoRgbGainHidesTheGainsUntilUnchecked() {
        const GUID rgb = keyConfiguration(kInputRgb, true, true);
        CInputConfig &stored = configurations_->ForBoardType(BoardType::kAlder);
        // The gains are stored before the page exists, under the RGB, NTSC, CCIR configuration, so
        // the page must read them from the store when RGB is chosen.
        stored.SetIntegerValue(AdjustmentKey(rgb, KVADJUST_RED_GAIN).c_str(), 0x3000);
        stored.SetIntegerValue(AdjustmentKey(rgb, KVADJUST_GREEN_GAIN).c_str(), 0x4000);
        stored.SetIntegerValue(AdjustmentKey(rgb, KVADJUST_BLUE_GAIN).c_str(), 0x5000);

        CCamCfgDlgA &page = analogPageOn(kInputRgb);
        auto *autoGain = controlOf<QCheckBox>(page, CCamCfgDlgA::IDC_AUTO_RGB_GAIN);
        QVERIFY(autoGain->isEnabled() && autoGain->isChecked());
        // With auto RGB gain on, only Brightness in slot 1 and Contrast in slot 3 are shown; the
        // other four slots are hidden.
        const char *shownLabels[kAdjustmentSlots] = {nullptr, "Brightness", nullptr, "Contrast", nullptr, nullptr};
        for (int k = 0; k < kAdjustmentSlots; ++k) {
            QCOMPARE(!page.control(CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_BAR + k)->isHidden(), shownLabels[k] != nullptr);
            if (shownLabels[k])
                QCOMPARE(controlOf<QLabel>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_LABEL + k)->text(),
                         QString::fromLatin1(shownLabels[k]));
        }

        // Unchecking auto gain brings the three gains into slots 0, 2 and 4, taken from the store
        // and applied to the board.
        autoGain->click();
        struct Gain {
            int slot;
            const char *label;
            const GUID *adjustment;
            int stored;
        } gains[] = {{0, "Red Gain", &KVADJUST_RED_GAIN, 0x3000},
                     {2, "Green Gain", &KVADJUST_GREEN_GAIN, 0x4000},
                     {4, "Blue Gain", &KVADJUST_BLUE_GAIN, 0x5000}};
        for (const Gain &gain : gains) {
            auto *bar = controlOf<QScrollBar>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_BAR + gain.slot);
            QVERIFY(!bar->isHidden());
            // A bar shows the stored value divided by 256: 0x3000 is 12288, which shows as 48 and
            // is labelled 49, since labels count from 1.
            QCOMPARE(bar->value(), gain.stored / 256);
            QCOMPARE(controlOf<QLabel>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_LABEL + gain.slot)->text(),
                     QString::fromLatin1(gain.label));
            QCOMPARE(controlOf<QLabel>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_VALUE + gain.slot)->text(),
                     QString::number(gain.stored / 256 + 1));
            // The board receives the full stored value, 0x3000, not the bar position.
            QCOMPARE(boardAdjustment(*gain.adjustment), gain.stored);
        }
        QCOMPARE(slotsShown(page), 5);

        controlOf<QRadioButton>(page, CCamCfgDlgA::IDC_FIRST_INPUT_TYPE)->click();
        QVERIFY(!autoGain->isEnabled());
    }

    void aNeverStoredAdjustmentStartsAt7F00AndHueAt0() {
        CCamCfgDlgA &page = analogPage();
        auto *brightness = controlOf<QScrollBar>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_BAR);
        // With nothing stored, brightness starts at 0x7F00, which is 32512, so the bar sits at 127
        // of 255 and the label reads 128.
        QCOMPARE(brightness->value(), 127);
        QCOMPARE(brightness->maximum(), 255);
        QCOMPARE(controlOf<QLabel>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_VALUE)->text(), QStringLiteral("128"));
        // The default is also applied to the board, not only shown.
        QCOMPARE(boardAdjustment(KVADJUST_BRIGHTNESS), 0x7F00);
        QCOMPARE(controlOf<QLabel>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_LABEL + 2)->text(), QStringLiteral("Hue"));
        QCOMPARE(controlOf<QScrollBar>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_BAR + 2)->value(), 0);
        QCOMPARE(controlOf<QLabel>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_VALUE + 2)->text(), QStringLiteral("1"));
        QCOMPARE(boardAdjustment(KVADJUST_HUE), 0);
        // The Y offset bar runs from 0 to 29 on this choice.
        QCOMPARE(controlOf<QScrollBar>(page, CCamCfgDlgA::IDC_Y_OFFSET)->maximum(), 29);
    }

    void barStepsStayInRange_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("to");
        // The rows pin the steps: a line step moves by 1 and a page step by 5, and both clamp to
        // 0..255, so 252 plus a page gives 255 rather than 257.
        QTest::newRow("line right at 255") << 255 << int(QAbstractSlider::SliderSingleStepAdd) << 255;
        QTest::newRow("page right at 255") << 255 << int(QAbstractSlider::SliderPageStepAdd) << 255;
        QTest::newRow("page right near 255") << 252 << int(QAbstractSlider::SliderPageStepAdd) << 255;
        QTest::newRow("line left at 0") << 0 << int(QAbstractSlider::SliderSingleStepSub) << 0;
        // 100 minus a page step of 5 gives 95.
        QTest::newRow("page left") << 100 << int(QAbstractSlider::SliderPageStepSub) << 95;
        QTest::newRow("line right") << 100 << int(QAbstractSlider::SliderSingleStepAdd) << 101;
    }

    void barStepsStayInRange() {
        QFETCH(int, from);
        QFETCH(int, action);
        QFETCH(int, to);
        CCamCfgDlgA &page = analogPage();
        auto *contrast = controlOf<QScrollBar>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_BAR + 1);
        drag(contrast, from);
        contrast->triggerAction(QAbstractSlider::SliderAction(action));
        QCOMPARE(contrast->value(), to);
        QCOMPARE(controlOf<QLabel>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_VALUE + 1)->text(), QString::number(to + 1));
        // The bar position times 256 goes to the board: 95 gives 24320.
        QCOMPARE(boardAdjustment(KVADJUST_CONTRAST), to * 256);
        const GUID composite = keyConfiguration(kInputComposite, true, true);
        // The same value is stored under the composite, NTSC, CCIR key, readable before any close.
        QCOMPARE(storedInteger(AdjustmentKey(composite, KVADJUST_CONTRAST), -1), to * 256);
    }

    void aBarMoveReachesTheBoardAndTheFile() {
        CCamCfgDlgA &page = analogPage();
        // Bar 200 shows 201 and sends 200 × 256 = 51200 to the board.
        drag(controlOf<QScrollBar>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_BAR), 200);
        QCOMPARE(controlOf<QLabel>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_VALUE)->text(), QStringLiteral("201"));
        QCOMPARE(boardAdjustment(KVADJUST_BRIGHTNESS), 200 * 256);
        drag(controlOf<QScrollBar>(page, CCamCfgDlgA::IDC_X_OFFSET), 12);
        QCOMPARE(controlOf<QLabel>(page, CCamCfgDlgA::IDC_X_OFFSET_VALUE)->text(), QStringLiteral("13"));
        closeConfigurations();
        // The brightness key is spelled out so the file's key format is pinned, while the X offset
        // key is built through AdjustmentKey; offsets are stored as the bar position, 12, not
        // multiplied by 256.
        QCOMPARE(storedSetting(path_, u"kvAdj_0_0_0-efe6bd67-e4b8-443f-ba6e-526ccf44eacf"), QStringLiteral("51200"));
        QCOMPARE(storedSetting(path_, AdjustmentKey(keyConfiguration(kInputComposite, true, true), kAdjustXOffset)),
                 QStringLiteral("12"));

        // A page made afresh on the file shows and applies what was stored.
        openConfigurations();
        // Brightness is zeroed on the board first, so reading 51200 afterwards shows that the new
        // page applied the stored value and did not merely find it left over.
        kvSetInputAdjustment(Devices().Device(-1).Handle(), 0, &KVADJUST_BRIGHTNESS, 0);
        CCamCfgDlgA &again = analogPage();
        QCOMPARE(controlOf<QScrollBar>(again, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_BAR)->value(), 200);
        QCOMPARE(controlOf<QScrollBar>(again, CCamCfgDlgA::IDC_X_OFFSET)->value(), 12);
        QCOMPARE(boardAdjustment(KVADJUST_BRIGHTNESS), 200 * 256);
    }

    void everyYPbPrSyncInputSharesOneSetOfValues() {
        CCamCfgDlgA &page = analogPageOn(kInputYPbPrSync);
        QCOMPARE(controlOf<QLabel>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_LABEL)->text(), QStringLiteral("Y Gain"));
        drag(controlOf<QScrollBar>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_BAR), 50);
        // Keyed by a fixed configuration the store does not have: standard, sampling and type 0.
        QCOMPARE(storedInteger(u"kvAdj_0_0_0-5e82c01a-8723-4d79-8210-5624fa59ebe3", -1), 50 * 256);

        // PAL and square pixel each send a new choice still of YPbPr + Sync, and the bar keeps 50
        // because every standard and sampling of this type reads the same fixed key.
        controlOf<QRadioButton>(page, CCamCfgDlgA::IDC_PAL)->click();
        controlOf<QRadioButton>(page, CCamCfgDlgA::IDC_SQUARE_PIXEL)->click();
        QCOMPARE(view_->received().back().choice.type, kInputYPbPrSync);
        QCOMPARE(controlOf<QScrollBar>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_BAR)->value(), 50);

        // Switching to YPbPr reads its own key, which holds nothing yet, so the bar falls back to
        // the default 127.
        controlOf<QRadioButton>(page, 1054)->click();  // YPbPr keeps values of its own
        QCOMPARE(controlOf<QScrollBar>(page, CCamCfgDlgA::IDC_FIRST_ADJUSTMENT_BAR)->value(), 127);
    }

    // ---- The Cedar page ----

    void cedarChoicesPackSourceAndStandard_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("ntsc");
        // Each row gives the button, the source the view must receive (Quad as -1, inputs 1 to 4
        // as 0 to 3) and the standard as 1 for NTSC and 0 for PAL.
        QTest::newRow("Quad") << CCamCfgDlgCedar::IDC_QUAD << -1 << 1;
        QTest::newRow("Input 1") << 1158 << 0 << 1;
        QTest::newRow("Input 4") << 1161 << 3 << 1;
        QTest::newRow("PAL") << CCamCfgDlgCedar::IDC_PAL << 0 << 0;
    }

    void cedarChoicesPackSourceAndStandard() {
        QFETCH(int, button);
        QFETCH(int, source);
        QFETCH(int, ntsc);
        useBoard(BoardType::kCedar);
        auto *page = new CCamCfgDlgCedar(view_.get());
        view_->setCedarPage(page);
        // The page starts at NTSC with source 0, so clicking Input 1 or PAL still sends one
        // message, and each row then expects exactly one.
        page->refresh(true, 0);
        controlOf<QRadioButton>(*page, button)->click();
        QCOMPARE(view_->received().size(), size_t(1));
        const ReceivedMessage &got = view_->received()[0];
        QCOMPARE(got.message, WM_CEDARINPUT);
        // The source sits in the high 16 bits and the standard in the low ones; for Quad both
        // checks must hold, the upper half of the low 32 bits being 0xFFFF and the shifted value
        // reading -1, so the source is packed with its sign.
        QCOMPARE(uint32_t(got.lParam) >> 16, uint32_t(uint16_t(source)));
        QCOMPARE(int(got.lParam >> 16), source);
        QCOMPARE(int(got.lParam & 0xFFFF), ntsc);
        QVERIFY(controlOf<QRadioButton>(*page, button)->isChecked());
    }

    void cedarRefreshChecksTheButtons() {
        auto *page = new CCamCfgDlgCedar(view_.get());
        // refresh takes the standard as NTSC or not and the source as -1 for Quad or 0 to 3 for an
        // input.
        page->refresh(false, -1);
        QVERIFY(controlOf<QRadioButton>(*page, CCamCfgDlgCedar::IDC_PAL)->isChecked());
        QVERIFY(controlOf<QRadioButton>(*page, CCamCfgDlgCedar::IDC_QUAD)->isChecked());
        page->refresh(true, 2);
        QVERIFY(controlOf<QRadioButton>(*page, CCamCfgDlgCedar::IDC_NTSC)->isChecked());
        QVERIFY(controlOf<QRadioButton>(*page, 1160)->isChecked());
        // A source outside 0 to 3 must leave every button from 1158 to 1162 unchecked rather than
        // checking a wrong one.
        page->refresh(true, 9);
        for (int id = 1158; id <= 1162; ++id) QVERIFY(!controlOf<QRadioButton>(*page, id)->isChecked());
    }

    // ---- The Camera Link page ----

    void serialEscapesDecode_data() {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("sent");
        // A backslash takes up to two hex digits in either case; "\\\\" gives one backslash, so
        // "AB\0d\\" becomes A, B, 0x0D and a backslash.
        QTest::newRow("the four bytes") << QByteArray("AB\\0d\\\\") << QByteArray("AB\x0D\\");
        QTest::newRow("two digits") << QByteArray("\\41x") << QByteArray("Ax");
        QTest::newRow("one digit") << QByteArray("\\4z") << QByteArray("\x04z");
        // A backslash followed by a non-digit drops both, and the digit after is read as the
        // escape's value: "\g1" gives the single byte 0x01.
        QTest::newRow("no digit first") << QByteArray("\\g1") << QByteArray("\x01");
        QTest::newRow("upper case") << QByteArray("\\FF") << QByteArray("\xFF");
        // Only two digits are read: "\123" gives 0x12 followed by the text "3".
        QTest::newRow("third digit is text") << QByteArray("\\123")
                                             << QByteArray(
                                                    "\x12"
                                                    "3");
        // A backslash at the end of the text becomes a zero byte.
        QTest::newRow("trailing backslash") << QByteArray("A\\") << QByteArray("A\0", 2);
    }

    void serialEscapesDecode() {
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, sent);
        const std::string bytes = DecodeSerialEscapes(typed.toStdString());
        QCOMPARE(QByteArray(bytes.data(), qsizetype(bytes.size())), sent);
    }

    void serialRepliesEncode_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        // Replies show a byte outside printable text as a backslash and two upper-case hex digits,
        // so a line feed reads "\0A" and 0xE9 reads "\E9".
        QTest::newRow("line feed") << QByteArray("OK\x0A") << QStringLiteral("OK\\0A");
        QTest::newRow("backslash") << QByteArray("a\\b") << QStringLiteral("a\\\\b");
        QTest::newRow("high byte") << QByteArray("\xE9") << QStringLiteral("\\E9");
        // The reply stops at its first zero byte: "ab\0cd" shows only "ab".
        QTest::newRow("up to zero") << QByteArray("ab\0cd", 5) << QStringLiteral("ab");
    }

    void serialRepliesEncode() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(EncodeSerialReply(std::string_view(reply.constData(), reply.size()))), shown);
    }

    void sendStringShowsTheCamerasReply() {
        CCamCfgDlg &page = cameraLinkPage();
        controlOf<QLineEdit>(page, CCamCfgDlg::IDC_SERIAL_TEXT)->setText(QStringLiteral("id?\\0d"));
        controlOf<QPushButton>(page, CCamCfgDlg::IDC_SEND_STRING)->click();
        QVERIFY(boxes_.empty());
        // The reply is shown through EncodeSerialReply, so the camera's carriage return appears as
        // "\0D"; the board number in the text comes from the emulated camera.
        QCOMPARE(controlOf<QLineEdit>(page, CCamCfgDlg::IDC_REPLY_TEXT)->text(),
                 QStringLiteral("KORVO CL-1000 SN%1\\0D").arg(kBirchBoard));

        // The decoded bytes are what the camera gets: a command "AB", then a lone backslash.
        controlOf<QLineEdit>(page, CCamCfgDlg::IDC_SERIAL_TEXT)->setText(QStringLiteral("AB\\0d\\\\"));
        controlOf<QPushButton>(page, CCamCfgDlg::IDC_SEND_STRING)->click();
        QCOMPARE(controlOf<QLineEdit>(page, CCamCfgDlg::IDC_REPLY_TEXT)->text(), QStringLiteral("ERR UNKNOWN\\0D"));
        // The emulator records the command up to the carriage return and keeps the backslash after
        // it as an unfinished command; the hex case is not fixed, so both spellings are accepted.
        const std::string serial = emulatorSerial();
        QVERIFY2(serial.find("last_command=AB\n") != std::string::npos, serial.c_str());
        QVERIFY2(
            serial.find("partial=\\x5C\n") != std::string::npos || serial.find("partial=\\x5c\n") != std::string::npos,
            serial.c_str());
    }

    void sendStringFailureIsReported() {
        CCamCfgDlg &page = cameraLinkPage();
        auto *reply = controlOf<QLineEdit>(page, CCamCfgDlg::IDC_REPLY_TEXT);
        reply->setText(QStringLiteral("old"));
        // Selecting without opening leaves the page on a board whose handle the library rejects,
        // so sending fails.
        Devices().Select(1);  // the second Alder, never opened: the library refuses its handle
        controlOf<QLineEdit>(page, CCamCfgDlg::IDC_SERIAL_TEXT)->setText(QStringLiteral("ID?\\0d"));
        controlOf<QPushButton>(page, CCamCfgDlg::IDC_SEND_STRING)->click();
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].text, QStringLiteral("Error sending the serial string"));
        QCOMPARE(boxes_[0].caption, QStringLiteral("Korvoscope"));
        QCOMPARE(boxes_[0].icon, QMessageBox::Critical);
        // A failed send must also clear the old reply rather than leave "old" shown.
        QVERIFY(reply->text().isEmpty());
    }

    void setupSetsTheSerialLine() {
        CCamCfgDlg &page = cameraLinkPage();
        // The dialog is modal: it is answered from the event loop its exec() runs, and always
        // closed, so that a wrong dialog fails the checks below rather than hanging the test.
        QString title, baudShown;
        // The timer's zero delay runs the lambda from the event loop the dialog's exec starts,
        // after the dialog is shown; the lambda must accept the dialog or the click would not
        // return.
        QTimer::singleShot(0, this, [&title, &baudShown] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<CSerialSetupDlg *>(widget);
                if (!dialog || !dialog->isVisible()) continue;
                title = dialog->windowTitle();
                baudShown = dialog->findChild<QComboBox *>(QStringLiteral("1175"))->currentText();
                // Combo 1175 is the rate, 1176 data bits, 1177 parity and 1178 stop bits; index 5
                // picks 19200, index 0 seven data bits, index 2 parity 2 and index 1 two stop
                // bits, which the emulator reports as "7E2".
                dialog->findChild<QComboBox *>(QStringLiteral("1175"))->setCurrentIndex(5);
                dialog->findChild<QComboBox *>(QStringLiteral("1176"))->setCurrentIndex(0);
                dialog->findChild<QComboBox *>(QStringLiteral("1177"))->setCurrentIndex(2);
                dialog->findChild<QComboBox *>(QStringLiteral("1178"))->setCurrentIndex(1);
                dialog->accept();
            }
        });
        controlOf<QPushButton>(page, CCamCfgDlg::IDC_SETUP)->click();
        QCOMPARE(title, QStringLiteral("Setup Serial"));
        // 9600 is what the dialog shows for the settings the Birch had before this test.
        QCOMPARE(baudShown, QStringLiteral("9600"));
        const SerialSettings now = Devices().Device(-1).GetSerialSettings();
        QCOMPARE(now.baud, 19200);
        QCOMPARE(now.dataBits, 7);
        QCOMPARE(now.parity, 2);
        QCOMPARE(now.stopBits, 2);
        const std::string serial = emulatorSerial();
        QVERIFY2(serial.find("line=19200 7E2") != std::string::npos, serial.c_str());
        // The emulated board keeps its serial line across tests, so the settings are put back for
        // the tests that follow.
        Devices().Device(-1).SetSerialSettings(CDevice::kOpenSerialSettings);
    }

    void serialSetupShowsTheSettings_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<QString>("baudShown");
        QTest::addColumn<QString>("dataBitsShown");
        QTest::newRow("listed") << 57600 << 7 << 1 << 2 << QStringLiteral("57600") << QStringLiteral("7");
        // A rate missing from the list is shown as 9600, and six data bits as 8; settings() then
        // returns the shown values, not the ones given.
        QTest::newRow("unlisted rate") << 115200 << 8 << 0 << 1 << QStringLiteral("9600") << QStringLiteral("8");
        QTest::newRow("six data bits") << 1200 << 6 << 0 << 1 << QStringLiteral("1200") << QStringLiteral("8");
    }

    void serialSetupShowsTheSettings() {
        QFETCH(int, baud);
        QFETCH(int, dataBits);
        QFETCH(int, parity);
        QFETCH(int, stopBits);
        QFETCH(QString, baudShown);
        QFETCH(QString, dataBitsShown);
        // Made without a parent and never exec'd, so the combos are read straight after
        // construction.
        CSerialSetupDlg dialog(nullptr, {baud, dataBits, parity, stopBits});
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("1175"))->currentText(), baudShown);
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("1176"))->currentText(), dataBitsShown);
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("1177"))->currentIndex(), parity);
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("1178"))->currentIndex(), stopBits - 1);
        dialog.accept();
        QCOMPARE(dialog.settings().baud, baudShown.toInt());
        QCOMPARE(dialog.settings().dataBits, dataBitsShown.toInt());
    }

    void refreshShowsTheRecordAndSpinsStopAtZero() {
        CCamCfgDlg &page = cameraLinkPage();
        KvSourceConfig record{};
        record.cameraLinkMode = 5;
        record.width = 1;
        record.ignoreValidFlags = 3;
        record.cameraControlDirection = 0xE;
        record.cameraControlDefault = 0x4;
        record.roiBottom = 7;
        // For the Bayer pipe, entry 8 of the parameters picks the pattern: 4 shows "Bayer 4";
        // entry 0 is 64 here as it is in the stored pipe below.
        const uint32_t bayer[16] = {64, 0, 0, 0, 0, 0, 0, 0, 4};
        page.refresh(&record, QStringLiteral("Side Cam"), KV_PIPE_BAYER, bayer);
        QCOMPARE(controlOf<QComboBox>(page, CCamCfgDlg::IDC_CAMERA_LINK_MODE)->currentText(),
                 QStringLiteral("Dual 10-bit"));
        QCOMPARE(controlOf<QComboBox>(page, CCamCfgDlg::IDC_BAYER_MODE)->currentText(), QStringLiteral("Bayer 4"));
        // Box k stands for bit 2 − k of ignoreValidFlags, so 3 (bits 0 and 1) checks boxes 1 and 2
        // and leaves box 0 clear.
        const bool ignored[3] = {false, true, true};
        for (int k = 0; k < 3; ++k)
            QCOMPARE(controlOf<QCheckBox>(page, CCamCfgDlg::IDC_FIRST_IGNORE + k)->isChecked(), ignored[k]);
        const char *lines[4] = {"Line1 : Input", "Line2 : Low", "Line3 : High", "Line4 : Low"};
        for (int line = 0; line < 4; ++line)
            QCOMPARE(controlOf<QLabel>(page, CCamCfgDlg::IDC_FIRST_LINE_LABEL + line)->text(),
                     QString::fromLatin1(lines[line]));
        // A record with any non-zero ROI edge, here only the bottom at 7, is expected to check the
        // ROI box and enable the edit fields; the fourth field holds the bottom edge.
        QVERIFY(controlOf<QCheckBox>(page, CCamCfgDlg::IDC_ENABLE_ROI)->isChecked());
        QVERIFY(page.control(CCamCfgDlg::IDC_FIRST_ROI_EDIT)->isEnabled());
        QCOMPARE(controlOf<QLineEdit>(page, CCamCfgDlg::IDC_FIRST_ROI_EDIT + 3)->text(), QStringLiteral("7"));

        auto *widthSpin = controlOf<CUpDown>(page, CCamCfgDlg::IDC_WIDTH_SPIN);
        // Width 1 goes to 0 on the first press and stays at 0 on the second, and the record
        // follows the field.
        widthSpin->downButton()->click();
        widthSpin->downButton()->click();
        QCOMPARE(controlOf<QLineEdit>(page, CCamCfgDlg::IDC_WIDTH)->text(), QStringLiteral("0"));
        QCOMPARE(page.record().width, 0);

        // Any pipe other than the Bayer one shows "None", whatever the parameters say.
        page.refresh(&record, QStringLiteral("Side Cam"), KV_PIPE_CODE1, bayer);
        QCOMPARE(controlOf<QComboBox>(page, CCamCfgDlg::IDC_BAYER_MODE)->currentText(), QStringLiteral("None"));
    }

    void roiAllZeroGivesTheFullFrame() {
        CCamCfgDlg &page = cameraLinkPage();
        auto *width = controlOf<QLineEdit>(page, CCamCfgDlg::IDC_WIDTH);
        width->setText(QStringLiteral("640"));
        // setText alone emits no editingFinished, so the test emits it for the page to read the
        // field into the record.
        emit width->editingFinished();
        auto *height = controlOf<QLineEdit>(page, CCamCfgDlg::IDC_HEIGHT);
        height->setText(QStringLiteral("480"));
        emit height->editingFinished();
        controlOf<QCheckBox>(page, CCamCfgDlg::IDC_ENABLE_ROI)->click();
        for (int k = 0; k < 4; ++k) {
            auto *edit = controlOf<QLineEdit>(page, CCamCfgDlg::IDC_FIRST_ROI_EDIT + k);
            QVERIFY(edit->isEnabled());
            edit->setText(QStringLiteral("0"));
        }
        controlOf<QLineEdit>(page, CCamCfgDlg::IDC_CONFIGURATION_NAME)->setText(QStringLiteral("Full Cam"));
        controlOf<QPushButton>(page, CCamCfgDlg::IDC_APPLY)->click();
        QVERIFY(boxes_.empty());
        const KvSourceConfig &record = page.record();
        QCOMPARE(int(record.roiLeft), 0);
        QCOMPARE(int(record.roiTop), 0);
        // All four edges at zero are taken as the full frame: right becomes the width, 640, and
        // bottom the height, 480.
        QCOMPARE(int(record.roiRight), 640);
        QCOMPARE(int(record.roiBottom), 480);
        closeConfigurations();
        const std::string text = fileText(path_);
        // The file stores the edges in hex: 640 is 0x280 and 480 is 0x1e0.
        QVERIFY2(text.find("<roiRight>0x280</roiRight>") != std::string::npos, text.c_str());
        QVERIFY2(text.find("<roiBottom>0x1e0</roiBottom>") != std::string::npos, text.c_str());
    }

    void nameAndRoiMessages_data() {
        QTest::addColumn<bool>("roi");
        QTest::addColumn<QList<int>>("edges");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("Invalid ROI values");
        // Edges are left, top, right, bottom against a 640 × 480 frame: right 641 passes the
        // width, right equal to left is refused, and bottom 482 passes the height.
        QTest::newRow("wider than the frame")
            << true << QList<int>{0, 0, 641, 480} << "Cam" << CCamCfgDlg::IDC_APPLY << invalid;
        QTest::newRow("right before left")
            << true << QList<int>{10, 0, 10, 480} << "Cam" << CCamCfgDlg::IDC_APPLY << invalid;
        QTest::newRow("taller than the frame")
            << true << QList<int>{0, 1, 640, 482} << "Cam" << CCamCfgDlg::IDC_APPLY << invalid;
        // With ROI off the edges do not matter; an empty name is refused for Apply and for Remove
        // with different messages.
        QTest::newRow("no name to apply") << false << QList<int>{0, 0, 0, 0} << "" << CCamCfgDlg::IDC_APPLY
                                          << QStringLiteral("Enter a name for the new configuration");
        QTest::newRow("no name to remove") << false << QList<int>{0, 0, 0, 0} << "" << CCamCfgDlg::IDC_REMOVE
                                           << QStringLiteral("Enter a name for the configuration to be removed");
        QTest::newRow("nothing of that name")
            << false << QList<int>{0, 0, 0, 0} << "Never Stored" << CCamCfgDlg::IDC_REMOVE
            << QStringLiteral("There is no configuration of that name");
    }

    void nameAndRoiMessages() {
        QFETCH(bool, roi);
        QFETCH(QList<int>, edges);
        QFETCH(QString, name);
        QFETCH(int, button);
        QFETCH(QString, message);
        CCamCfgDlg &page = cameraLinkPage();
        KvSourceConfig record{};
        record.width = 640;
        record.height = 480;
        page.refresh(&record, name, GUID{}, nullptr);
        if (roi) controlOf<QCheckBox>(page, CCamCfgDlg::IDC_ENABLE_ROI)->click();
        for (int k = 0; k < 4; ++k)
            controlOf<QLineEdit>(page, CCamCfgDlg::IDC_FIRST_ROI_EDIT + k)->setText(QString::number(edges[k]));
        controlOf<QPushButton>(page, button)->click();
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].text, message);
        QCOMPARE(boxes_[0].caption, QStringLiteral("Korvoscope"));
        QCOMPARE(boxes_[0].icon, QMessageBox::Critical);
        // A refused Apply or Remove sends nothing to the view and leaves the stored camera
        // configuration without a name.
        QVERIFY(view_->received().empty());
        QCOMPARE(configurations_->CameraLink().ConfigName(), std::u16string());
    }

    void applyThenRemoveTheCameraConfiguration() {
        CCamCfgDlg &page = cameraLinkPage();
        auto *mode = controlOf<QComboBox>(page, CCamCfgDlg::IDC_CAMERA_LINK_MODE);
        // Index 1 of the mode list is stored as mode 2 and shown as "10-bit" on a page rebuilt
        // from the file.
        mode->setCurrentIndex(1);
        emit mode->activated(1);
        auto *width = controlOf<QLineEdit>(page, CCamCfgDlg::IDC_WIDTH);
        width->setText(QStringLiteral("1024"));
        emit width->editingFinished();
        auto *height = controlOf<QLineEdit>(page, CCamCfgDlg::IDC_HEIGHT);
        height->setText(QStringLiteral("767"));
        emit height->editingFinished();
        // 767 plus one step of the height spin gives 768.
        controlOf<CUpDown>(page, CCamCfgDlg::IDC_HEIGHT_SPIN)->upButton()->click();
        QCOMPARE(height->text(), QStringLiteral("768"));
        auto *bayer = controlOf<QComboBox>(page, CCamCfgDlg::IDC_BAYER_MODE);
        QCOMPARE(bayer->itemText(2), QStringLiteral("Bayer 2"));
        bayer->setCurrentIndex(2);
        emit bayer->activated(2);
        // Box 0 is bit 2, so ignoreValidFlags is stored as 4.
        controlOf<QCheckBox>(page, CCamCfgDlg::IDC_FIRST_IGNORE)->click();
        auto *line1 = controlOf<CUpDown>(page, CCamCfgDlg::IDC_FIRST_LINE_SPIN);
        for (int press = 0; press < 3; ++press) line1->upButton()->click();  // the third stays at High
        controlOf<CUpDown>(page, CCamCfgDlg::IDC_FIRST_LINE_SPIN + 1)->upButton()->click();
        auto *line3 = controlOf<CUpDown>(page, CCamCfgDlg::IDC_FIRST_LINE_SPIN + 2);
        line3->upButton()->click();
        line3->downButton()->click();
        line3->downButton()->click();  // stays at Input
        QCOMPARE(controlOf<QLabel>(page, CCamCfgDlg::IDC_FIRST_LINE_LABEL)->text(), QStringLiteral("Line1 : High"));
        QCOMPARE(controlOf<QLabel>(page, CCamCfgDlg::IDC_FIRST_LINE_LABEL + 1)->text(), QStringLiteral("Line2 : Low"));
        QCOMPARE(controlOf<QLabel>(page, CCamCfgDlg::IDC_FIRST_LINE_LABEL + 2)->text(),
                 QStringLiteral("Line3 : Input"));
        controlOf<QLineEdit>(page, CCamCfgDlg::IDC_CONFIGURATION_NAME)->setText(QStringLiteral("Line Cam"));
        controlOf<QPushButton>(page, CCamCfgDlg::IDC_APPLY)->click();

        QVERIFY(boxes_.empty());
        QCOMPARE(view_->received().size(), size_t(1));
        QCOMPARE(view_->received()[0].message, WM_CAMERALINKINPUT);
        // wParam 1 is what the view must receive for this apply, with the camera name beside it.
        QCOMPARE(view_->received()[0].wParam, intptr_t(1));
        QCOMPARE(view_->received()[0].cameraName, std::u16string(u"Line Cam"));
        QVERIFY(view_->lastSource() != 0);
        closeConfigurations();

        KvHandle config = kvOpenConfigW(path_.c_str());
        GUID stored{};
        QCOMPARE(kvFindCameraConfigW(config, u"Line Cam", &stored), 0);
        KvSourceConfig record{};
        QCOMPARE(kvGetSourceConfiguration(&stored, &record), 0);
        QCOMPARE(record.cameraLinkMode, 2);
        QCOMPARE(record.width, 1024);
        QCOMPARE(record.height, 768);
        QCOMPARE(int(record.ignoreValidFlags), 4);
        QCOMPARE(int(record.cameraControlDirection), 0x3);
        QCOMPARE(int(record.cameraControlDefault), 0x1);
        GUID pipe{};
        // Entry 0 is preset to the buffer's size in bytes, 56 × 4 = 224, before the library fills
        // it.
        uint32_t params[56] = {sizeof params};
        QCOMPARE(kvGetSourceConfigurationPipe(&stored, 0, &pipe, params), 0);
        QVERIFY(std::memcmp(&pipe, &KV_PIPE_BAYER, sizeof pipe) == 0);
        QCOMPARE(params[0], 64u);
        // Only the low 16 bits of entry 8 hold the Bayer choice, index 2 giving 2.
        QCOMPARE(params[8] & 0xFFFF, 2u);
        kvCloseConfig(config);
        // Apply also makes the named camera the stored default.
        QCOMPARE(storedSetting(path_, u"kvDefaultCLConfig"), QStringLiteral("Line Cam"));

        // A page made on the reopened file shows the stored camera.
        openConfigurations();
        CCamCfgDlg &again = cameraLinkPage();
        // refreshFromStore fills the page from the store just reopened on the file, so every check
        // here reads back what Apply wrote.
        again.refreshFromStore();
        QCOMPARE(controlOf<QComboBox>(again, CCamCfgDlg::IDC_CAMERA_LINK_MODE)->currentText(),
                 QStringLiteral("10-bit"));
        QCOMPARE(controlOf<QLineEdit>(again, CCamCfgDlg::IDC_WIDTH)->text(), QStringLiteral("1024"));
        QCOMPARE(controlOf<QComboBox>(again, CCamCfgDlg::IDC_BAYER_MODE)->currentIndex(), 2);
        QVERIFY(controlOf<QCheckBox>(again, CCamCfgDlg::IDC_FIRST_IGNORE)->isChecked());
        QCOMPARE(controlOf<QLabel>(again, CCamCfgDlg::IDC_FIRST_LINE_LABEL)->text(), QStringLiteral("Line1 : High"));
        QCOMPARE(controlOf<QLineEdit>(again, CCamCfgDlg::IDC_CONFIGURATION_NAME)->text(), QStringLiteral("Line Cam"));
        // With a stored camera shown, Autodetect is expected disabled.
        QVERIFY(!again.control(CCamCfgDlg::IDC_AUTODETECT)->isEnabled());

        // Remove uses the name shown in the field, "Line Cam", and after the close the library no
        // longer finds it, returning -1.
        controlOf<QPushButton>(again, CCamCfgDlg::IDC_REMOVE)->click();
        QVERIFY(boxes_.empty());
        closeConfigurations();
        config = kvOpenConfigW(path_.c_str());
        QCOMPARE(kvFindCameraConfigW(config, u"Line Cam", &stored), -1);
        kvCloseConfig(config);
    }
};

int main(int argc, char **argv) {
    // The default configuration file and the board models' reads of it stay in the test's folder.
    TempDir home;
    // Set before the emulator and the application start, so both use the temporary folder instead
    // of the user's configuration.
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    RunningEmulator running({"--boards", kBoards});
    emulator = &running;
    QApplication application(argc, argv);
    // Every test assumes the four boards in kBoards at indices 0 to 3, so a short list stops the
    // run before any test.
    if (Devices().Enumerate() != kBoardCount) qFatal("the emulated boards are not all listed");
    PagesTest tests;
    const int failures = QTest::qExec(&tests, argc, argv);
    // Clears the device list before the application and the emulator go out of scope.
    Devices().Clear();
    return failures;
}

#include "pages_test.moc"
