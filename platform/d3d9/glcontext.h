// An OpenGL 3.3 core context of our own with the functions the device uses.
// Every GL call of the layer goes through GLContext::MakeCurrent first, since
// other code (Qt widgets) may have made its own context current meanwhile.
#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QPointer>
#include <QSurfaceFormat>
#include <memory>
#include <string>

#include <QWindow>

// 3.3 core, 24-bit depth, 8-bit stencil, no waiting for the display refresh.
QSurfaceFormat D3D9SurfaceFormat();

// What the GL implementation offers, read once from a probe context.
struct GLInfo {
    bool ok = false;
    std::string vendor, renderer, version;
    int maxTextureSize = 0;
    bool clipControl = false;
    bool s3tc = false;
    bool anisotropy = false;
    float maxAnisotropy = 1.0f;
};
const GLInfo& D3D9GLInfo();

class GLContext {
public:
    // Null when no such context can be made (no QGuiApplication, no GL 3.3).
    static std::shared_ptr<GLContext> Create(QWindow* window);
    ~GLContext();

    // Makes the context current on the window, or the off-screen surface.
    bool MakeCurrent();
    // Current on the window (for presenting); false when it is not shown.
    bool MakeCurrentOnWindow();
    bool WindowShown() const;
    // Current on the off-screen surface only while `on` (another context
    // presents into the window).
    bool UseOffscreen(bool on);
    QWindow* Window() const { return window_; }
    QOpenGLContext* Context() { return &context_; }

    QOpenGLFunctions_3_3_Core* gl = nullptr;
    void (*ClipControl)(unsigned origin, unsigned depth) = nullptr;
    bool hasClipControl = false;
    unsigned boundProgram = 0;  // what glUseProgram last bound

private:
    GLContext() = default;
    QOpenGLContext context_;
    QOffscreenSurface surface_;
    QPointer<QWindow> window_;  // the window may go before the device
    bool offscreen_ = false;
};

// Sets count uniforms of components values each (16: a 4 x 4 matrix) at loc
// of the bound program, as ints or floats.
void SetUniformValues(QOpenGLFunctions_3_3_Core* gl, GLint loc, bool ints, unsigned components,
                      unsigned count, const void* data);

// A compiled shader of type, or 0 with the compiler's log appended to log.
GLuint CompileShader(QOpenGLFunctions_3_3_Core* gl, GLenum type, const std::string& src, std::string& log);
