/*
 * Turns Qt input events into window messages and offers them to the application's single handler.
 * The filter sits on the application object, so events pass through it before their receivers get
 * them. Each one is translated, given to the handler, and stopped there if the handler marks it as
 * handled. Events that have no message go on to Qt untouched.
 */
#include "engine3d/core/apphook.h"

#include "engine3d/core/virtualkeys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

namespace {

TMessageEvent applicationEvent;

// Packs x into the low word and y into the high word, dropping fractions. The signed step keeps
// negative places: (-3, 20) becomes 0x0014FFFD.
LPARAM PointParam(const QPointF& p) {
    return MAKELPARAM(std::uint16_t(std::int16_t(p.x())), std::uint16_t(std::int16_t(p.y())));
}

// Window messages for the input events the hook reads; false for the rest.
bool Translate(QObject* target, QEvent* e, TMsg& msg) {
    msg = TMsg{};
    msg.hwnd = target;
    switch (e->type()) {
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            msg.message = WM_MOUSEMOVE;
            msg.lParam = PointParam(m->position());
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            bool down = e->type() == QEvent::MouseButtonPress;
            switch (m->button()) {
                case Qt::LeftButton:
                    msg.message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                    break;
                case Qt::RightButton:
                    msg.message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                    break;
                case Qt::MiddleButton:
                    msg.message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                    break;
                default:
                    return false;
            }
            msg.lParam = PointParam(m->position());
            return true;
        }
        case QEvent::Wheel: {
            auto* w = static_cast<QWheelEvent*>(e);
            msg.message = WM_MOUSEWHEEL;
            // The wheel turn goes into the high word as a signed 16-bit number: 120 gives
            // 0x00780000 and -120 gives 0xFF880000. The unsigned steps keep the sign from
            // spreading into higher bits.
            msg.wParam =
                WPARAM(std::uint32_t(std::uint16_t(std::int16_t(w->angleDelta().y()))) << 16);
            msg.lParam = PointParam(w->position());
            return true;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            msg.message = e->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
            msg.wParam =
                WPARAM(QtKeyToVirtualKey(k->key(), k->modifiers().testFlag(Qt::KeypadModifier)));
            return true;
        }
        case QEvent::Resize:
            msg.message = WM_SIZE;
            return true;
        default:
            return false;
    }
}

class MessageFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* target, QEvent* e) override {
        // Qt passes window input on to the widgets inside, so taking only window objects keeps one
        // input from reaching the handler several times.
        if (!applicationEvent.Assigned() || !target->isWindowType()) return false;
        TMsg msg;
        if (!Translate(target, e, msg)) return false;
        bool handled = false;
        // Works on a copy, so the handler may replace or clear the application's event during the
        // call.
        TMessageEvent event = applicationEvent;
        event.Code(event.Data, msg, handled);
        return handled;
    }
};

}  // namespace

TMessageEvent& ApplicationOnMessage() {
    return applicationEvent;
}

void InstallApplicationMessageFilter() {
    // The application owns the filter as its child. When it is destroyed the pointer turns null,
    // and a later application can get a filter of its own.
    static QPointer<QObject> filter;  // goes with its application
    auto* app = QCoreApplication::instance();
    if (!app || filter) return;
    filter = new MessageFilter(app);
    app->installEventFilter(filter);
}
