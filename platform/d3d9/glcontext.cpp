// Context creation and the one-time probe of the GL implementation.
#include "platform/d3d9/glcontext.h"

#include <QGuiApplication>
#include <QOpenGLVersionFunctionsFactory>
#include <QWindow>

// Makes an OpenGL 3.3 core context for a window or an off-screen surface, keeps it current for its
// callers, and asks the GL implementation once what it can do. Create builds the context from the
// format below and returns null at the first step that fails; until a window has a platform
// handle, the off-screen surface stands in for it. The probe runs Create without a window, copies
// strings, limits and extensions into a static record and lets the context go. The uniform and
// shader helpers work on whatever context their caller has made current.
QSurfaceFormat D3D9SurfaceFormat() {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    // The device draws into frame buffer objects with depth buffers of its
    // own; the window's buffer only takes Present's copy.
    f.setDepthBufferSize(0);
    f.setStencilBufferSize(0);
    f.setRedBufferSize(8);
    f.setGreenBufferSize(8);
    f.setBlueBufferSize(8);
    f.setSwapInterval(0);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return f;
}

std::shared_ptr<GLContext> GLContext::Create(QWindow* window) {
    if (!QGuiApplication::instance()) return nullptr;
    std::shared_ptr<GLContext> c(new GLContext);
    c->window_ = window;
    c->context_.setFormat(D3D9SurfaceFormat());
    if (!c->context_.create()) return nullptr;
    QSurfaceFormat got = c->context_.format();
    if (got.profile() != QSurfaceFormat::CoreProfile || got.version() < qMakePair(3, 3)) return nullptr;
    c->surface_.setFormat(c->context_.format());
    c->surface_.create();
    // The GL functions can be resolved and initialised only while the context is current, so this
    // comes before gl is fetched.
    if (!c->MakeCurrent()) return nullptr;
    c->gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(&c->context_);
    if (!c->gl || !c->gl->initializeOpenGLFunctions()) return nullptr;
    // Clip control is core from 4.5 and an extension before that. The flag follows the resolved
    // pointer, so a caller that tests hasClipControl does not call through null.
    if (got.version() >= qMakePair(4, 5) || c->context_.hasExtension("GL_ARB_clip_control")) {
        c->ClipControl = reinterpret_cast<void (*)(unsigned, unsigned)>(c->context_.getProcAddress("glClipControl"));
        c->hasClipControl = c->ClipControl != nullptr;
    }
    return c;
}

GLContext::~GLContext() {
    if (QOpenGLContext::currentContext() == &context_) context_.doneCurrent();
}

bool GLContext::MakeCurrent() {
    if (QOpenGLContext::currentContext() == &context_) return true;
    if (!offscreen_ && window_ && window_->handle()) return context_.makeCurrent(window_);
    return context_.makeCurrent(&surface_);
}

bool GLContext::WindowShown() const { return window_ && window_->handle() && window_->isExposed(); }

bool GLContext::MakeCurrentOnWindow() {
    if (!WindowShown()) return false;
    return context_.makeCurrent(window_);
}

bool GLContext::UseOffscreen(bool on) {
    offscreen_ = on;
    if (on && context_.makeCurrent(&surface_)) return true;
    // Reached when on is false or the off-screen surface could not be made current; both leave the
    // window as the place to draw. The context is released first because MakeCurrent returns early
    // for a context that is already current, which would leave it on the off-screen surface.
    offscreen_ = false;
    if (on) return false;
    context_.doneCurrent();
    return MakeCurrent();
}

const GLInfo& D3D9GLInfo() {
    static GLInfo info;
    static bool done = false;
    if (done || !QGuiApplication::instance()) return info;
    // Set before the attempt, so a failed probe is not repeated. A call without a QGuiApplication
    // returned above and leaves a later call free to probe.
    done = true;
    auto c = GLContext::Create(nullptr);
    if (!c) return info;
    auto* gl = c->gl;
    auto str = [&](GLenum e) {
        const GLubyte* s = gl->glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    info.vendor = str(GL_VENDOR);
    info.renderer = str(GL_RENDERER);
    info.version = str(GL_VERSION);
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    info.clipControl = c->hasClipControl;
    info.s3tc = c->Context()->hasExtension("GL_EXT_texture_compression_s3tc");
    info.anisotropy = c->Context()->hasExtension("GL_EXT_texture_filter_anisotropic") ||
                      c->Context()->hasExtension("GL_ARB_texture_filter_anisotropic");
    if (info.anisotropy) gl->glGetFloatv(0x84FF /* MAX_TEXTURE_MAX_ANISOTROPY */, &info.maxAnisotropy);
    info.ok = true;
    return info;
}

void SetUniformValues(QOpenGLFunctions_3_3_Core* gl, GLint loc, bool ints, unsigned components,
                      unsigned count, const void* data) {
    const GLsizei n = GLsizei(count);
    if (ints) {
        const auto* v = static_cast<const GLint*>(data);
        switch (components) {
        case 1: gl->glUniform1iv(loc, n, v); break;
        case 2: gl->glUniform2iv(loc, n, v); break;
        case 3: gl->glUniform3iv(loc, n, v); break;
        default: gl->glUniform4iv(loc, n, v); break;
        }
        return;
    }
    const auto* v = static_cast<const GLfloat*>(data);
    switch (components) {
    case 1: gl->glUniform1fv(loc, n, v); break;
    case 2: gl->glUniform2fv(loc, n, v); break;
    case 3: gl->glUniform3fv(loc, n, v); break;
    case 4: gl->glUniform4fv(loc, n, v); break;
    default: gl->glUniformMatrix4fv(loc, n, GL_FALSE, v); break;
    }
}

GLuint CompileShader(QOpenGLFunctions_3_3_Core* gl, GLenum type, const std::string& src, std::string& log) {
    GLuint s = gl->glCreateShader(type);
    const char* p = src.c_str();
    gl->glShaderSource(s, 1, &p, nullptr);
    gl->glCompileShader(s);
    GLint ok = 0;
    gl->glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[4096];
        GLsizei n = 0;
        gl->glGetShaderInfoLog(s, sizeof buf, &n, buf);
        // n excludes the terminating null, so a log is cut after 4095 characters.
        log.append(buf, size_t(n));
        gl->glDeleteShader(s);
        return 0;
    }
    return s;
}
