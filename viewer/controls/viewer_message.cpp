// The viewer messages' event type and the two ways of delivering one.
#include "controls/viewer_message.h"

#include "korvo_base/sanitizer_hand_over.h"

#include <QCoreApplication>

namespace korvo::viewer {

// The function-local static is initialised once, so every message, posted or sent, carries the
// same registered type that received() compares against.
QEvent::Type CViewerMessage::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CViewerMessage::CViewerMessage(int message, intptr_t wParam, intptr_t lParam)
    : QEvent(eventType()), message_(message), wParam_(wParam), lParam_(lParam) {}

const CViewerMessage *CViewerMessage::received(const QEvent *event) {
    if (event->type() != eventType()) return nullptr;
    // Pairs with ReleaseForHandOver in postViewerMessage and must come before any field of the
    // message is read; sent messages pass through it too.
    base::AcquireAfterHandOver(event);
    return static_cast<const CViewerMessage *>(event);
}

void postViewerMessage(QObject *receiver, int message, intptr_t wParam, intptr_t lParam) {
    auto *event = new CViewerMessage(message, wParam, lParam);
    // Marked before postEvent because from then on the queue owns the event and the receiver's
    // thread may read it at once.
    base::ReleaseForHandOver(event);
    QCoreApplication::postEvent(receiver, event);
}

bool sendViewerMessage(QObject *receiver, int message, intptr_t wParam, intptr_t lParam) {
    CViewerMessage event(message, wParam, lParam);
    return QCoreApplication::sendEvent(receiver, &event);
}

}  // namespace korvo::viewer
