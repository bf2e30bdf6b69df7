// The side bar and the tab bar, driven by the mouse events the window system would deliver and
// checked by what they report to their parent, by their geometry and by the pixels they paint.
// Set KORVO_SCREENSHOT_DIR to keep the rendered pictures of both controls as PNG files.
#include "controls/drawing_resources.h"
#include "controls/pictures.h"
#include "controls/xp_sidebar.h"
#include "controls/xp_tab.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

using namespace korvo::viewer;

namespace {

constexpr int kTabBarId = 1000;
constexpr int kSideBarId = 1001;
// Palette colours the tab bar reads as the button face and button shadow; red is high enough
// that the 8/7 brightening of the background reaches the cap.
const QColor kButtonFace(224, 220, 212);
const QColor kButtonShadow(160, 156, 148);

// The side bar as the main view fills it with two Alders and a Cedar.
void fillLikeTheView(CXPSideBar &sideBar) {
    sideBar.addSection(0, "Detected Devices", kNoPicture);
    for (const char *name : {"Alder (1)", "Alder (2)", "Cedar (1)"}) sideBar.addItem(0, IDB_DEVICE, name);
    sideBar.addSection(1, "Device Inputs", kNoPicture);
    sideBar.addItem(1, IDB_INPUT, "Composite 1");
    sideBar.addSection(2, "Capture", kNoPicture);
    for (const char *name : {"Live", "Pause", "Triggered Capture", "Triggered Multi-Buffer"})
        sideBar.addItem(2, kNoPicture, name);
    sideBar.addSection(3, "Details", IDB_DETAILS);
    sideBar.addItem(3, kNoPicture, "Korvoscope v 1.4.5");
}

void sendMouse(QWidget &widget, QEvent::Type type, QPoint position, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(position), QPointF(widget.mapToGlobal(position)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void click(QWidget &widget, QPoint position, Qt::MouseButton button = Qt::LeftButton) {
    sendMouse(widget, QEvent::MouseButtonPress, position, button);
    sendMouse(widget, QEvent::MouseButtonRelease, position, button);
}

// A real double click reaches a widget as press, release, double click, release.
void doubleClick(QWidget &widget, QPoint position) {
    click(widget, position);
    sendMouse(widget, QEvent::MouseButtonDblClick, position);
    sendMouse(widget, QEvent::MouseButtonRelease, position);
}

bool near(QColor actual, QColor expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

int pixelsOf(const QImage &image, const QRect &area, QColor colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

void keepScreenshot(const QImage &image, const char *name) {
    const QByteArray folder = qgetenv("KORVO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) QVERIFY(image.save(QString::fromLocal8Bit(folder) + "/" + name));
}

QString colourText(QColor colour) {
    return QString("(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

#define VERIFY_COLOUR(actual, expected, tolerance) \
    QVERIFY2(near(actual, expected, tolerance), qPrintable(colourText(actual) + " is not " + colourText(expected)))

enum class Spot { ItemCentre, BelowItemText, PastItemText, Title, Background };

// A point of the laid-out side bar for a click or a move.
QPoint spotOf(const CXPSideBar &sideBar, Spot spot, int section, int item) {
    const CXPCtlListbox &box = *sideBar.section(section);
    switch (spot) {
    case Spot::ItemCentre: return box.items()[item].rect.center();
    case Spot::BelowItemText: return box.items()[item].rect.bottomLeft() + QPoint(30, 2);
    case Spot::PastItemText: return box.items()[item].rect.topRight() + QPoint(3, 2);
    case Spot::Title: return box.rect().topLeft() + QPoint(40, 12);
    case Spot::Background: return QPoint(5, 300);
    }
    return {};
}

}  // namespace

Q_DECLARE_METATYPE(Spot)

class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Button, kButtonFace);
        palette.setColor(QPalette::Dark, kButtonShadow);
        QApplication::setPalette(palette);
    }

    // Sections stack from y 18 between x 12 and 198; items from 35 below a section's top, one
    // per 20 pixels; a section ends 10 below the lower of its picture and its last item.
    void sideBarLayout() {
        CXPSideBar sideBar(QRect(0, 0, 210, 600), nullptr, kSideBarId);
        fillLikeTheView(sideBar);
        const QFontMetrics metrics(sidebarFonts().normal);
        QVERIFY(metrics.height() <= 20);

        const int pictureHeight = viewerPicture(IDB_DETAILS).height();
        int expectedTop = 18;
        for (int number = 0; number < 4; ++number) {
            const CXPCtlListbox &section = *sideBar.section(number);
            QCOMPARE(section.rect().top(), expectedTop);
            QCOMPARE(section.rect().left(), 12);
            QCOMPARE(section.rect().right() + 1, 198);
            const int count = static_cast<int>(section.items().size());
            for (int item = 0; item < count; ++item) {
                const QRect &rect = section.items()[item].rect;
                QCOMPARE(rect.top(), expectedTop + 35 + 20 * item);
                QCOMPARE(rect.left(), 12 + 12);
                QCOMPARE(rect.right() + 1, 12 + 33 + metrics.horizontalAdvance(section.items()[item].text));
                QCOMPARE(rect.height(), metrics.height());
            }
            const int pictureBottom = number == 3 ? expectedTop + 35 + pictureHeight : 0;
            const int expectedBottom = std::max(expectedTop + 35 + 20 * count, pictureBottom) + 10;
            QCOMPARE(section.rect().bottom() + 1, expectedBottom);
            expectedTop = expectedBottom;
        }
        QVERIFY(pictureHeight > 20);  // so the Details section is sized by its picture

        QCOMPARE(sideBar.addItem(7, kNoPicture, "nowhere"), 0);
        QVERIFY(!sideBar.addSection(2, "Again", kNoPicture));
        QCOMPARE(sideBar.section(2)->title(), QString("Capture"));

        // Emptying the device list shrinks its section and pulls the others up under it.
        sideBar.clearSection(0);
        QVERIFY(sideBar.section(0)->items().empty());
        QCOMPARE(sideBar.section(0)->rect().bottom() + 1, 18 + 35 + 10);
        QCOMPARE(sideBar.section(1)->rect().top(), 18 + 35 + 10);

        // A longer input name widens the item's hit rectangle.
        sideBar.setItemText(1, 0, "S-Video on the second connector");
        QCOMPARE(sideBar.section(1)->items()[0].rect.right() + 1,
                 12 + 33 + metrics.horizontalAdvance("S-Video on the second connector"));
        sideBar.setItemText(1, 5, "no such item");
        QCOMPARE(sideBar.section(1)->items().size(), std::size_t{1});
    }

    void sideBarClicks_data() {
        QTest::addColumn<Spot>("spot");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("notifies");
        QTest::newRow("first device") << Spot::ItemCentre << 0 << 0 << false << Qt::LeftButton << true;
        QTest::newRow("third device") << Spot::ItemCentre << 0 << 2 << false << Qt::LeftButton << true;
        QTest::newRow("input") << Spot::ItemCentre << 1 << 0 << false << Qt::LeftButton << true;
        QTest::newRow("triggered multi-buffer") << Spot::ItemCentre << 2 << 3 << false << Qt::LeftButton << true;
        QTest::newRow("double click is one click") << Spot::ItemCentre << 2 << 1 << true << Qt::LeftButton << true;
        QTest::newRow("right button") << Spot::ItemCentre << 2 << 0 << false << Qt::RightButton << false;
        QTest::newRow("between items") << Spot::BelowItemText << 2 << 0 << false << Qt::LeftButton << false;
        QTest::newRow("past the text") << Spot::PastItemText << 2 << 0 << false << Qt::LeftButton << false;
        QTest::newRow("section title") << Spot::Title << 2 << 0 << false << Qt::LeftButton << false;
        QTest::newRow("background") << Spot::Background << 0 << 0 << false << Qt::LeftButton << false;
    }

    void sideBarClicks() {
        QFETCH(Spot, spot);
        QFETCH(int, section);
        QFETCH(int, item);
        QFETCH(bool, twice);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, notifies);
        CXPSideBar sideBar(QRect(0, 0, 210, 600), nullptr, kSideBarId);
        fillLikeTheView(sideBar);
        std::vector<XPNotification> received;
        connect(&sideBar, &CXPSideBar::notify, this,
                [&](const XPNotification &notification) { received.push_back(notification); });

        const QPoint position = spotOf(sideBar, spot, section, item);
        if (twice)
            doubleClick(sideBar, position);
        else
            click(sideBar, position, button);

        QCOMPARE(received.size(), std::size_t{notifies ? 1u : 0u});
        if (!notifies) return;
        QCOMPARE(received[0].hwndFrom, &sideBar);
        QCOMPARE(received[0].controlId, kSideBarId);
        QCOMPARE(received[0].idFrom, section);
        QCOMPARE(received[0].code, 2000);
        QCOMPARE(received[0].value, item);
    }

    // Over an item or a title the text turns the hovered blue and the hand cursor shows; off
    // them, and when the mouse leaves, everything returns to rest.
    void sideBarHover() {
        CXPSideBar sideBar(QRect(0, 0, 210, 600), nullptr, kSideBarId);
        fillLikeTheView(sideBar);
        const CXPCtlListbox &capture = *sideBar.section(2);
        const QRect pauseText = capture.items()[1].rect;
        const QRect titleText(capture.rect().left() + 12, capture.rect().top(), 80, 24);

        sendMouse(sideBar, QEvent::MouseMove, pauseText.center());
        QCOMPARE(capture.hoveredItem(), 1);
        QCOMPARE(sideBar.cursor().shape(), Qt::PointingHandCursor);
        QImage picture = sideBar.grab().toImage();
        QVERIFY(pixelsOf(picture, pauseText, kHoveredText) > 0);
        QCOMPARE(pixelsOf(picture, pauseText, kText), 0);
        QCOMPARE(pixelsOf(picture, titleText, kHoveredText), 0);

        sendMouse(sideBar, QEvent::MouseMove, spotOf(sideBar, Spot::Title, 2, 0));
        QVERIFY(capture.titleHovered());
        QCOMPARE(capture.hoveredItem(), -1);
        QCOMPARE(sideBar.cursor().shape(), Qt::PointingHandCursor);
        picture = sideBar.grab().toImage();
        QVERIFY(pixelsOf(picture, titleText, kHoveredText) > 0);
        QVERIFY(pixelsOf(picture, pauseText, kText) > 0);

        sendMouse(sideBar, QEvent::MouseMove, spotOf(sideBar, Spot::BelowItemText, 2, 1));
        QVERIFY(!capture.titleHovered());
        QCOMPARE(sideBar.cursor().shape(), Qt::ArrowCursor);
        picture = sideBar.grab().toImage();
        QCOMPARE(pixelsOf(picture, titleText, kHoveredText), 0);

        sendMouse(sideBar, QEvent::MouseMove, pauseText.center());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&sideBar, &leave);
        QCOMPARE(capture.hoveredItem(), -1);
        QCOMPARE(sideBar.cursor().shape(), Qt::ArrowCursor);
    }

    // The painted column at several window heights: the frame and gradient follow the height up
    // to the 2048-pixel surface, and below it only the gradient's end colour shows.
    void sideBarPicture_data() {
        QTest::addColumn<int>("height");
        QTest::newRow("600") << 600;
        QTest::newRow("900") << 900;
        QTest::newRow("2500, past the surface") << 2500;
    }

    void sideBarPicture() {
        QFETCH(int, height);
        CXPSideBar sideBar(QRect(0, 0, 210, 400), nullptr, kSideBarId);
        fillLikeTheView(sideBar);
        sideBar.resize(210, height);
        const QImage picture = sideBar.grab().toImage();
        QCOMPARE(picture.size(), QSize(210, height));
        const int lastRow = std::min(height, 2048) - 1;

        QCOMPARE(picture.pixelColor(0, 10), QColor(Qt::white));
        QCOMPARE(picture.pixelColor(209, 10), QColor(Qt::white));
        QCOMPARE(picture.pixelColor(100, lastRow), QColor(Qt::white));
        VERIFY_COLOUR(picture.pixelColor(5, 0), kSidebarGradientTop, 1);
        VERIFY_COLOUR(picture.pixelColor(5, lastRow - 1), kSidebarGradientBottom, 1);
        if (height > 2048) QCOMPARE(picture.pixelColor(100, 2300), kSidebarGradientBottom);

        const CXPCtlListbox &capture = *sideBar.section(2);
        const QPoint top = capture.rect().topLeft();
        // The title band: rounded top corners, white at its left turning to light blue.
        VERIFY_COLOUR(picture.pixelColor(top), picture.pixelColor(top + QPoint(-3, 0)), 0);
        VERIFY_COLOUR(picture.pixelColor(top + QPoint(2, 0)), QColor(Qt::white), 2);
        VERIFY_COLOUR(picture.pixelColor(top + QPoint(0, 12)), QColor(Qt::white), 2);
        VERIFY_COLOUR(picture.pixelColor(top + QPoint(185, 22)), kTitleGradientRight, 3);
        QVERIFY(pixelsOf(picture, QRect(top + QPoint(12, 0), QSize(80, 24)), kText) > 0);
        // The body: white frame, body colour, item text in the text colour.
        QCOMPARE(picture.pixelColor(top + QPoint(0, 30)), QColor(Qt::white));
        QCOMPARE(picture.pixelColor(top + QPoint(4, 30)), kSectionBody);
        QCOMPARE(picture.pixelColor(capture.rect().bottomLeft() + QPoint(40, 0)), QColor(Qt::white));
        QVERIFY(pixelsOf(picture, capture.items()[0].rect, kText) > 0);
        if (height == 600) keepScreenshot(picture, "sidebar.png");
    }

    // Three tabs as the view adds them, tab 0 selected: each tab is its text's width in its
    // font plus 14 and its height plus 9, placed left to right; the bar is 3 higher.
    void tabLayout() {
        CXPTab tabs(QRect(210, 0, 600, 40), nullptr, kTabBarId);
        QSignalSpy notifications(&tabs, &CXPTab::notify);
        const QStringList texts{"Live", "Multi-buffer Capture", "Camera Config"};
        for (int index = 0; index < 3; ++index) QCOMPARE(tabs.addTab(texts[index], kNoPicture, kNoPicture), index);
        QCOMPARE(tabs.selectedIndex(), -1);

        for (int chosen : {0, 2}) {
            QCOMPARE(tabs.select(chosen), 1);
            QCOMPARE(tabs.selectedIndex(), chosen);
            int left = 0;
            for (int index = 0; index < 3; ++index) {
                const CXPTabItem &item = tabs.items()[index];
                const QFontMetrics metrics(index == chosen ? tabs.boldFont() : tabs.normalFont());
                QCOMPARE(item.selected, index == chosen);
                QCOMPARE(item.rect, QRect(left, 0, metrics.horizontalAdvance(texts[index]) + 14, metrics.height() + 9));
                left += item.rect.width();
            }
            QCOMPARE(tabs.height(), tabs.items()[0].rect.height() + 3);
            QCOMPARE(tabs.width(), 600);
        }
        QVERIFY(QFontMetrics(tabs.boldFont()).horizontalAdvance(texts[1]) >
                QFontMetrics(tabs.normalFont()).horizontalAdvance(texts[1]));

        for (int outside : {-1, 3}) {
            QCOMPARE(tabs.select(outside), 0);
            QCOMPARE(tabs.selectedIndex(), 2);
        }
        QCOMPARE(notifications.count(), 0);
    }

    void tabClicks_data() {
        QTest::addColumn<int>("target");  // a tab, or -1 past the last tab, or -2 on the strip
        QTest::addColumn<int>("notified");
        QTest::newRow("the selected tab") << 0 << -1;
        QTest::newRow("second tab") << 1 << 1;
        QTest::newRow("third tab") << 2 << 2;
        QTest::newRow("past the last tab") << -1 << -1;
        QTest::newRow("the strip under a tab") << -2 << -1;
    }

    void tabClicks() {
        QFETCH(int, target);
        QFETCH(int, notified);
        CXPTab tabs(QRect(210, 0, 600, 40), nullptr, kTabBarId);
        for (const char *text : {"Live", "Multi-buffer Capture", "Camera Config"}) tabs.addTab(text, -1, -1);
        tabs.select(0);
        std::vector<XPNotification> received;
        std::vector<int> selectedWhenNotified;
        connect(&tabs, &CXPTab::notify, this, [&](const XPNotification &notification) {
            received.push_back(notification);
            selectedWhenNotified.push_back(tabs.selectedIndex());
        });

        const QRect last = tabs.items().back().rect;
        const QPoint position = target >= 0    ? tabs.items()[target].rect.center()
                                : target == -1 ? QPoint(last.right() + 20, last.center().y())
                                               : QPoint(tabs.items()[1].rect.center().x(), tabs.height() - 1);
        click(tabs, position);

        if (notified < 0) {
            QVERIFY(received.empty());
            QCOMPARE(tabs.selectedIndex(), 0);
            return;
        }
        QCOMPARE(received.size(), std::size_t{1});
        QCOMPARE(received[0].hwndFrom, &tabs);
        QCOMPARE(received[0].controlId, kTabBarId);
        QCOMPARE(received[0].idFrom, kTabBarId);
        QCOMPARE(received[0].code, 256);
        QCOMPARE(received[0].value, notified);
        QCOMPARE(selectedWhenNotified[0], 0);  // told first, selected after
        QCOMPARE(tabs.selectedIndex(), notified);
        QVERIFY(tabs.items()[notified].selected);
    }

    // The selected tab is filled with the button face, edged and written in black; the others
    // have a button-shadow edge and text at three quarters of it; the background is the button
    // face brightened by 8/7 (capped), and a button-face strip closes the bar.
    void tabPicture() {
        CXPTab tabs(QRect(210, 0, 600, 40), nullptr, kTabBarId);
        for (const char *text : {"Live", "Multi-buffer Capture", "Camera Config"}) tabs.addTab(text, -1, -1);
        tabs.select(0);
        const QImage picture = tabs.grab().toImage();
        const QRect selected = tabs.items()[0].rect;
        const QRect other = tabs.items()[1].rect;
        const QColor brightened(255, 251, 242);

        QCOMPARE(tabs.background(), brightened);
        QCOMPARE(picture.pixelColor(590, 5), brightened);
        QCOMPARE(picture.pixelColor(590, tabs.height() - 2), kButtonFace);
        QCOMPARE(picture.pixelColor(selected.left() + 1, selected.top() + 1), kButtonFace);
        QCOMPARE(picture.pixelColor(selected.right(), 4), QColor(Qt::black));
        QCOMPARE(picture.pixelColor(other.left() + 1, other.top() + 1), brightened);
        QCOMPARE(picture.pixelColor(other.right(), 4), kButtonShadow);
        QVERIFY(pixelsOf(picture, selected.adjusted(8, 3, -1, 0), Qt::black) > 0);
        QVERIFY(pixelsOf(picture, other.adjusted(8, 3, -1, 0), QColor(120, 117, 111)) > 0);
        keepScreenshot(picture, "tabbar.png");
    }
};

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
