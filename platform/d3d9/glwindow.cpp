#include "platform/d3d9/glwindow.h"

#include <set>

#include "platform/d3d9/glcontext.h"

static std::set<const void*>& LiveWindows() {
    static std::set<const void*> live;
    return live;
}

GLWindow::GLWindow(QWindow* parent) : QWindow(parent) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(D3D9SurfaceFormat());
    LiveWindows().insert(static_cast<const void*>(this));
}

GLWindow::~GLWindow() { LiveWindows().erase(static_cast<const void*>(this)); }

GLWindow* GLWindow::FromHandle(HWND h) {
    if (!h || !LiveWindows().count(h)) return nullptr;
    return static_cast<GLWindow*>(h);
}
