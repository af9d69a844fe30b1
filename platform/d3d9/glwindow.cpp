#include "platform/d3d9/glwindow.h"

#include "platform/d3d9/glcontext.h"

GLWindow::GLWindow(QWindow* parent) : QWindow(parent) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(D3D9SurfaceFormat());
}
