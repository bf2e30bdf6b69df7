// The viewer messages' event type and the two ways of delivering one.
#include "controls/viewer_message.h"

#include <QCoreApplication>

#if defined(__SANITIZE_THREAD__)
#define KORVO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVO_THREAD_SANITIZER 1
#endif
#endif
#ifdef KORVO_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace korvo::viewer {

QEvent::Type CViewerMessage::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CViewerMessage::CViewerMessage(int message, intptr_t wParam, intptr_t lParam)
    : QEvent(eventType()), message_(message), wParam_(wParam), lParam_(lParam) {}

const CViewerMessage *CViewerMessage::received(const QEvent *event) {
    if (event->type() != eventType()) return nullptr;
#ifdef KORVO_THREAD_SANITIZER
    __tsan_acquire(const_cast<QEvent *>(event));
#endif
    return static_cast<const CViewerMessage *>(event);
}

void postViewerMessage(QObject *receiver, int message, intptr_t wParam, intptr_t lParam) {
    auto *event = new CViewerMessage(message, wParam, lParam);
#ifdef KORVO_THREAD_SANITIZER
    __tsan_release(event);
#endif
    QCoreApplication::postEvent(receiver, event);
}

bool sendViewerMessage(QObject *receiver, int message, intptr_t wParam, intptr_t lParam) {
    CViewerMessage event(message, wParam, lParam);
    return QCoreApplication::sendEvent(receiver, &event);
}

}  // namespace korvo::viewer
