// The window a device presents into: a Qt window holding an OpenGL surface
// of the layer's format (24-bit depth, 8-bit stencil, swap interval 0).
// Embed it in widgets with QWidget::createWindowContainer.
#pragma once

#include <QWindow>
#include <functional>

#include "platform/d3d9/d3dtypes.h"

class GLWindow : public QWindow {
public:
    explicit GLWindow(QWindow* parent = nullptr);
    ~GLWindow() override;
    // The handle to give as focus or device window.
    HWND Handle() { return static_cast<HWND>(this); }
    // The window behind a handle; null for handles that are no live GLWindow
    // (a device on such a handle renders off screen).
    static GLWindow* FromHandle(HWND h);
    // Called on the GUI thread before the window's surface goes, for a
    // presenting thread to let go of it; `owner` tells whose it is to clear.
    void SetSurfaceGoing(const void* owner, std::function<void()> f);
    void ClearSurfaceGoing(const void* owner);

protected:
    bool event(QEvent* e) override;

private:
    const void* surfaceGoingOwner_ = nullptr;
    std::function<void()> surfaceGoing_;
};
