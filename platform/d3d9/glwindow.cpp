/*
 * Tracks live windows by address, so that an opaque handle can be checked before it is cast back,
 * and warns the registered owner before the native surface goes. The constructor enters the window
 * in the set and the destructor removes it; the warning comes from event() or from the destructor.
 */
#include "platform/d3d9/glwindow.h"

#include <QPlatformSurfaceEvent>
#include <set>

#include "platform/d3d9/glcontext.h"

// Built on first use, so it does not depend on the order in which statics are initialised.
static std::set<const void*>& LiveWindows() {
    static std::set<const void*> live;
    return live;
}

GLWindow::GLWindow(QWindow* parent) : QWindow(parent) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(D3D9SurfaceFormat());
    LiveWindows().insert(static_cast<const void*>(this));
}

GLWindow::~GLWindow() {
    // QWindow's destructor takes the surface without calling our event().
    if (surfaceGoing_) surfaceGoing_();
    LiveWindows().erase(static_cast<const void*>(this));
}

void GLWindow::SetSurfaceGoing(const void* owner, std::function<void()> f) {
    surfaceGoingOwner_ = owner;
    surfaceGoing_ = std::move(f);
}

void GLWindow::ClearSurfaceGoing(const void* owner) {
    // An owner that has since been replaced cannot remove its successor's callback.
    if (surfaceGoingOwner_ != owner) return;
    surfaceGoingOwner_ = nullptr;
    surfaceGoing_ = nullptr;
}

bool GLWindow::event(QEvent* e) {
    // The callback runs before QWindow handles the event, while the surface still exists.
    if (e->type() == QEvent::PlatformSurface && surfaceGoing_ &&
        static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        surfaceGoing_();
    return QWindow::event(e);
}

GLWindow* GLWindow::FromHandle(HWND h) {
    // The handle is only compared as an address, never dereferenced, until it is known to be live.
    if (!h || !LiveWindows().count(h)) return nullptr;
    return static_cast<GLWindow*>(h);
}
