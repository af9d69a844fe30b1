// The engine's application message hook: camera keys, the mouse record with
// the pointer wrap of a right-button drag, resizing, and the hand-over to
// OnMessage.
#include "engine3d/core/engine.h"

#include "platform/d3d9/glwindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

namespace {

// The live window behind a handle; null for anything else.
QWindow* WindowOf(HWND handle) {
    if (!handle || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    for (QWindow* w : QGuiApplication::allWindows())
        if (static_cast<HWND>(w) == handle) return w;
    return nullptr;
}

POINT ClientToScreen(HWND handle, POINT p) {
    if (QWindow* w = WindowOf(handle)) {
        QPoint s = w->mapToGlobal(QPoint(p.x, p.y));
        return POINT{s.x(), s.y()};
    }
    return p;
}

POINT ScreenToClient(HWND handle, POINT p) {
    if (QWindow* w = WindowOf(handle)) {
        QPoint c = w->mapFromGlobal(QPoint(p.x, p.y));
        return POINT{c.x(), c.y()};
    }
    return p;
}

// A button press counts only in the engine's window, when it has one.
bool InEngineWindow(const TEngine& e, const TMsg& msg) {
    return !e.WindowHandle || msg.hwnd == e.WindowHandle;
}

void MouseMove(TEngine& e, const TMsg& msg) {
    // Signed words: a captured pointer left of or above the window gives
    // negative coordinates.
    POINT p{std::int16_t(LOWORD(std::uintptr_t(msg.lParam))),
            std::int16_t(HIWORD(std::uintptr_t(msg.lParam)))};
    POINT next = p;
    POINT screen = p;
    bool wrap = false;
    if (e.WindowHandle) {
        screen = ClientToScreen(msg.hwnd, p);
        const POINT local = ScreenToClient(e.WindowHandle, screen);
        if (MouseState.RightDown && e.RenderControl) {
            const LONG w = e.RenderControl->width(), h = e.RenderControl->height();
            if (local.x < 10) {
                next = POINT{w - 3, local.y};
                wrap = true;
            } else if (local.x >= w - 2) {
                next = POINT{10, local.y};
                wrap = true;
            }
            if (local.y < 2) {
                next = POINT{local.x, h - 10};
                wrap = true;
            } else if (local.y > h - 10) {
                next = POINT{local.x, 3};
                wrap = true;
            }
        }
    }
    if (e.RenderControl) {
        // The control's left edge on the screen, where the pointer is measured.
        const LONG w = e.RenderControl->width();
        const LONG left = e.RenderControl->mapToGlobal(QPoint(0, 0)).x();
        if (left > screen.x) next.x = 0;
        if (left + w < screen.x) next.x = w;
    }
    MouseState.PrevX = MouseState.X;
    MouseState.PrevY = MouseState.Y;
    MouseState.X = next.x;
    MouseState.Y = next.y;
    if (wrap) {
        // The jump is no drag step.
        MouseState.PrevX = next.x;
        MouseState.PrevY = next.y;
        const POINT s = ClientToScreen(e.WindowHandle, next);
        QCursor::setPos(s.x, s.y);
    }
    if (e.OnMouseMove) {
        TD3DVector nearPoint{}, farPoint{};
        e.ScreenToWorld(POINT{MouseState.X, MouseState.Y}, nearPoint, farPoint);
        e.OnMouseMove(nearPoint, farPoint);
    }
}

void ButtonDown(TEngine& e, const TMsg& msg, bool& flag) {
    if (!InEngineWindow(e, msg)) return;
    flag = true;
    if (e.OnMouseDown) e.OnMouseDown();
}

// Releases count from any window, so a flag never sticks.
void ButtonUp(TEngine& e, bool& flag) {
    flag = false;
    if (e.OnMouseUp) e.OnMouseUp();
}

}  // namespace

void TEngine::WindowMessageHook(void* engine, TMsg& msg, bool& handled) {
    handled = false;
    auto* self = static_cast<TEngine*>(engine);
    if (!self || !self->Initialised) return;
    TEngine& e = *self;
    switch (msg.message) {
        case WM_KEYDOWN:
            for (int i = 0; i < 13; ++i)
                if (e.CameraKeyCodes[i] == msg.wParam) CameraKeys[i] = true;
            break;
        case WM_KEYUP:
            if (e.KeyUpReleases)
                for (int i = 0; i < 13; ++i)
                    if (e.CameraKeyCodes[i] == msg.wParam) CameraKeys[i] = false;
            break;
        case WM_SIZE:
            e.Resize();
            break;
        case WM_MOUSEMOVE:
            MouseMove(e, msg);
            break;
        case WM_LBUTTONDOWN:
            ButtonDown(e, msg, MouseState.LeftDown);
            break;
        case WM_LBUTTONUP:
            ButtonUp(e, MouseState.LeftDown);
            break;
        case WM_RBUTTONDOWN:
            ButtonDown(e, msg, MouseState.RightDown);
            break;
        case WM_RBUTTONUP:
            ButtonUp(e, MouseState.RightDown);
            break;
        case WM_MBUTTONDOWN:
            ButtonDown(e, msg, MouseState.MiddleDown);
            break;
        case WM_MBUTTONUP:
            ButtonUp(e, MouseState.MiddleDown);
            break;
        case WM_MOUSEWHEEL:
            MouseState.Wheel = std::int32_t(std::uint32_t(msg.wParam));
            break;
        default:
            break;
    }
    if (e.OnMessage) e.OnMessage(msg, handled);
}
