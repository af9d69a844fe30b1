/*
 * Runs a thread that takes one frame at a time from a single slot, waits for its fence, blits it
 * to the window and swaps. The slot and the three flags busy_, release_ and stop_ are guarded by
 * mutex_, and changed_ signals every change in both directions. Callers set a flag and the thread
 * clears busy_ or release_ when the work is done.
 */
#include "platform/d3d9/presenter.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>

std::unique_ptr<GLPresenter> GLPresenter::Create(QOpenGLContext* share, QWindow* window) {
    if (!share || !window || !QOpenGLContext::supportsThreadedOpenGL()) return nullptr;
    std::unique_ptr<GLPresenter> p(new GLPresenter);
    p->window_ = window;
    std::promise<bool> started;
    auto ok = started.get_future();
    // Run reports through a promise on this stack, so Create has to block on the future before it
    // returns.
    p->thread_ = std::thread([raw = p.get(), share, &started] { raw->Run(share, &started); });
    if (!ok.get()) {
        p->thread_.join();
        return nullptr;
    }
    return p;
}

GLPresenter::~GLPresenter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void GLPresenter::Show(unsigned texture, Rect from, Rect to, bool linear, void* fence) {
    std::unique_lock lock(mutex_);
    // There is one slot, so a second frame waits here until the first is done; Show itself returns
    // before its own frame is drawn.
    changed_.wait(lock, [&] { return !busy_; });
    texture_ = texture;
    from_ = from;
    to_ = to;
    linear_ = linear;
    fence_ = fence;
    busy_ = true;
    changed_.notify_all();
}

void GLPresenter::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
}

void GLPresenter::Release() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
    release_ = true;
    changed_.notify_all();
    // The thread clears release_ only after doneCurrent, so on return the window is no longer
    // current there.
    changed_.wait(lock, [&] { return !release_; });
}

void GLPresenter::Run(QOpenGLContext* share, std::promise<bool>* started) {
    // The context is made and ends in this thread, which it belongs to.
    QOpenGLContext context;
    context.setFormat(share->format());
    context.setShareContext(share);
    QOpenGLFunctions_3_3_Core* gl = nullptr;
    GLuint fbo = 0;
    // create() can succeed without sharing; shareContext() then differs from share, and the
    // device's textures would not exist here.
    bool current = context.create() && context.shareContext() == share && context.makeCurrent(window_);
    if (current) gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(&context);
    if (!gl || !gl->initializeOpenGLFunctions()) {
        started->set_value(false);
        return;
    }
    gl->glGenFramebuffers(1, &fbo);
    started->set_value(true);

    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || release_ || busy_; });
        // Frames come before release_ and stop_, so one handed over just before destruction is
        // still shown.
        if (busy_) {
            const GLuint texture = texture_;
            const Rect from = from_, to = to_;
            const bool linear = linear_;
            auto fence = static_cast<GLsync>(fence_);
            // Unlocked while drawing, so other callers can reach their waits; busy_ stays true and
            // keeps Show from overwriting the slot.
            lock.unlock();
            // After a Release the window is taken again here. If that fails the frame is dropped,
            // but busy_ is still cleared, so no waiter hangs.
            if (!current) current = context.makeCurrent(window_);
            if (current) {
                // The device flushed its draws up to the fence; only waiting is left.
                while (gl->glClientWaitSync(fence, 0, 1'000'000'000) == GL_TIMEOUT_EXPIRED) {
                }
                gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
                gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
                gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context.defaultFramebufferObject());
                gl->glBlitFramebuffer(from.x0, from.y0, from.x1, from.y1, to.x0, to.y0, to.x1, to.y1,
                                      GL_COLOR_BUFFER_BIT, linear ? GL_LINEAR : GL_NEAREST);
                // Detached so that this framebuffer keeps no hold on the texture once Wait reports
                // it free.
                gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
                context.swapBuffers(window_);
            }
            lock.lock();
            busy_ = false;
            changed_.notify_all();
            continue;
        }
        if (release_) {
            if (current) context.doneCurrent();
            current = false;
            release_ = false;
            changed_.notify_all();
            continue;
        }
        break;  // stop_
    }
    lock.unlock();
    if (current) context.doneCurrent();
}
