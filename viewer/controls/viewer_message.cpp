// The viewer messages' event type and the two ways of delivering one.
#include "controls/viewer_message.h"

#include <QCoreApplication>

namespace korvo::viewer {

QEvent::Type CViewerMessage::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CViewerMessage::CViewerMessage(int message, intptr_t wParam, intptr_t lParam)
    : QEvent(eventType()), message_(message), wParam_(wParam), lParam_(lParam) {}

void postViewerMessage(QObject *receiver, int message, intptr_t wParam, intptr_t lParam) {
    QCoreApplication::postEvent(receiver, new CViewerMessage(message, wParam, lParam));
}

bool sendViewerMessage(QObject *receiver, int message, intptr_t wParam, intptr_t lParam) {
    CViewerMessage event(message, wParam, lParam);
    return QCoreApplication::sendEvent(receiver, &event);
}

}  // namespace korvo::viewer
