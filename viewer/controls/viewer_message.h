// The viewer's private window messages. Qt has no window messages, so a message is a QEvent of
// one registered type carrying the message number and its two parameters: posted (any thread,
// QCoreApplication::postEvent) or sent (GUI thread, handled before the call returns) to the
// receiving widget, which dispatches on the number in its event(). The numbers stay those of
// the message table so that every handler can be followed against it.
//
// Qt is not built with the thread sanitizer, so the lock of its event queue, which orders a
// posted message's writing before its reading, is invisible to it. The message states that
// edge itself (postViewerMessage and CViewerMessage::received), and receivers read a message
// only through received().
#pragma once

#include <cstdint>

#include <QEvent>

class QObject;

namespace korvo::viewer {

inline constexpr int WM_APP = 0x8000;
// Display object → view: the frame size changed (wParam width, lParam height). Multi-buffer
// window → itself: a frame was stored (lParam the number of stored frames).
inline constexpr int WM_VIDEOSIZE = WM_APP + 1;
// Analog page → view, sent: lParam points at the page's CAnalogInputChoice.
inline constexpr int WM_ANALOGINPUT = WM_APP + 100;
// Cedar page → view, sent: lParam low 16 bits the NTSC flag, high 16 bits the source (-1 quad).
inline constexpr int WM_CEDARINPUT = WM_APP + 200;
// Scroll view → its parent, posted after each scroll.
inline constexpr int WM_SCROLLED = WM_APP + 300;
// Camera Link page → view, sent after Apply has stored the page's camera as the Birch's
// default: re-apply the input. lParam points at the page's CCameraLinkPayload.
inline constexpr int WM_CAMERALINKINPUT = WM_APP + 400;

class CViewerMessage : public QEvent {
public:
    // The one event type every viewer message travels as, registered on first use.
    static QEvent::Type eventType();
    // The event as a viewer message, or null when it is another kind; the one way a receiver
    // reads a message that may have been posted from another thread.
    static const CViewerMessage *received(const QEvent *event);

    CViewerMessage(int message, intptr_t wParam, intptr_t lParam);

    int message() const { return message_; }
    intptr_t wParam() const { return wParam_; }
    intptr_t lParam() const { return lParam_; }

private:
    int message_;
    intptr_t wParam_;
    intptr_t lParam_;
};

// Queues the message for the receiver's thread; safe from any thread.
void postViewerMessage(QObject *receiver, int message, intptr_t wParam = 0, intptr_t lParam = 0);
// Delivers the message at once on the calling (GUI) thread; whether the receiver took it.
bool sendViewerMessage(QObject *receiver, int message, intptr_t wParam = 0, intptr_t lParam = 0);

}  // namespace korvo::viewer
