// The main window's mouse and size handlers: they fill the engine's mouse
// record (buttons, position, wheel), pick in the 3D view on a press, wrap the
// pointer around the 3D view while the right button drags the camera, and
// keep the exit button, the 2D layout and the device in step with the size.
#include <QAbstractButton>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <set>

#include "app/mainwindow.h"
#include "app/widgets.h"
#include "engine3d/core/engine.h"
#include "game/figure_lookup.h"
#include "game/options.h"

namespace {

// Feeds the form's mouse handlers from the objects that use them: the main
// window, the 3D view (its panel and the engine's window in it) and the
// control panel with its buttons (moves too); the panels' labels and buttons
// (presses and releases only). Events go on to their objects unchanged.
class TFormMouseFilter : public QObject {
public:
    TFormMouseFilter(TFMain& form) : QObject(&form), form_(form) {}

    void Watch(QObject* object, bool moves) {
        object->installEventFilter(this);
        if (moves) moveSources_.insert(object);
    }

    bool eventFilter(QObject* target, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                form_.FormMouseDown(static_cast<QMouseEvent*>(e)->button());
                break;
            case QEvent::MouseButtonRelease:
                form_.FormMouseUp(static_cast<QMouseEvent*>(e)->button());
                break;
            case QEvent::MouseMove:
                if (moveSources_.count(target))
                    form_.FormMouseMove(
                        ToForm(target, static_cast<QMouseEvent*>(e)->position().toPoint()));
                break;
            case QEvent::Wheel:
                if (moveSources_.count(target) && !qobject_cast<QAbstractButton*>(target)) {
                    form_.FormMouseWheel(static_cast<QWheelEvent*>(e)->angleDelta().y());
                    e->accept();
                    return true;
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    // A point of the sender's client area in the main window's.
    QPoint ToForm(QObject* sender, QPoint p) const {
        if (auto* w = qobject_cast<QWidget*>(sender)) return w == &form_ ? p : w->mapTo(&form_, p);
        if (auto* w = qobject_cast<QWindow*>(sender)) return form_.mapFromGlobal(w->mapToGlobal(p));
        return p;
    }

    TFMain& form_;
    std::set<QObject*> moveSources_;
};

bool* ButtonFlag(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return &MouseState.LeftDown;
        case Qt::RightButton:
            return &MouseState.RightDown;
        case Qt::MiddleButton:
            return &MouseState.MiddleDown;
        default:
            return nullptr;
    }
}

void ClearButtonsAndWheel() {
    MouseState.LeftDown = MouseState.RightDown = MouseState.MiddleDown = false;
    MouseState.Wheel = 0;
}

}  // namespace

void TFMain::InstallMouseInput() {
    auto* filter = new TFormMouseFilter(*this);
    mouseFilter_ = filter;
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(pOut),
                       static_cast<QWidget*>(pControl)}) {
        w->setMouseTracking(true);
        filter->Watch(w, true);
    }
    // pControlMouseMove: the control panel's buttons pass their moves on.
    for (QAbstractButton* b : pControl->findChildren<QAbstractButton*>()) {
        b->setMouseTracking(true);
        filter->Watch(b, true);
    }
    for (QWidget* panel : {static_cast<QWidget*>(pOptionen), static_cast<QWidget*>(pFile)}) {
        for (QAbstractButton* b : panel->findChildren<QAbstractButton*>()) filter->Watch(b, false);
        for (QLabel* l : panel->findChildren<QLabel*>()) filter->Watch(l, false);
    }
}

void TFMain::WatchView3DMouse(QWindow* view) {
    if (auto* filter = static_cast<TFormMouseFilter*>(mouseFilter_)) filter->Watch(view, true);
}

void TFMain::FormMouseDown(Qt::MouseButton button) {
    bool* flag = ButtonFlag(button);
    if (!flag) return;
    *flag = true;
    // With the developer switch the middle button's pick opens the scene
    // editor on the object hit, hidden ones included.
    if (GameEngine) GameEngine->PickAt(button == Qt::MiddleButton);
}

void TFMain::FormMouseUp(Qt::MouseButton button) {
    if (bool* flag = ButtonFlag(button)) *flag = false;
}

void TFMain::FormMouseMove(QPoint p) {
    if (!game::GameOptions.GrafikMode) return;
    // While the right button drags the camera the pointer wraps around the
    // 3D view, and the jump is no camera movement.
    bool wrapped = false;
    if (MouseState.RightDown) {
        const int w = pOut->width(), h = pOut->height();
        if (p.x() < 10) {
            p.setX(w - 3);
            wrapped = true;
        } else if (p.x() >= w - 2) {
            p.setX(10);
            wrapped = true;
        }
        if (p.y() < 2) {
            p.setY(h - 10);
            wrapped = true;
        } else if (p.y() > h - 10) {
            p.setY(3);
            wrapped = true;
        }
    }
    MouseState.PrevX = MouseState.X;
    MouseState.PrevY = MouseState.Y;
    MouseState.X = p.x();
    MouseState.Y = p.y();
    if (wrapped) {
        MouseState.PrevX = p.x();
        MouseState.PrevY = p.y();
        // Refused where the windowing system does not let programs move the
        // pointer (Wayland): the camera then stops at the edge.
        QCursor::setPos(mapToGlobal(p));
    }
    if (GameEngine && GameEngine->Device) {
        TD3DVector nearPoint{}, farPoint{};
        GameEngine->ScreenToWorld(POINT{MouseState.X, MouseState.Y}, nearPoint, farPoint);
        game::UpdateHover(nearPoint, farPoint);
    }
}

void TFMain::FormMouseWheel(int delta) {
    MouseState.Wheel = delta;
}

void TFMain::FormCanResize() {
    ClearButtonsAndWheel();
}

void TFMain::PlaceExitButton() {
    // 8 pixels above the panel's bottom, but never over the suggest button.
    const int top = std::max(pControl->height() - bExit->height() - 8,
                             btSuggest->y() + btSuggest->height() + 5);
    bExit->move(bExit->x(), top);
}

void TFMain::FormResize() {
    ClearButtonsAndWheel();
    PlaceExitButton();
    Layout2DPending = true;
    if (!GameEngine || QuitFlag) return;
    if (!game::GameOptions.GrafikMode)
        Resize3DPending = true;
    else if (GameEngine->Initialised)
        GameEngine->Resize();
}
