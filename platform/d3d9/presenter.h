// Puts the device's frames on its window from a thread of its own, so that
// the caller draws the next frame while the rasteriser finishes this one and
// the window system takes it (a software rasteriser's swap waits for the
// whole frame). The thread owns a context sharing the device's objects,
// current on the window; the device's context stays on its off-screen surface.
#pragma once

#include <QOpenGLContext>
#include <QWindow>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

class GLPresenter {
public:
    // Null where GL cannot be used from another thread, or the context fails.
    static std::unique_ptr<GLPresenter> Create(QOpenGLContext* share, QWindow* window);
    ~GLPresenter();  // shows what was handed over, then ends the thread

    // glBlitFramebuffer's corners.
    struct Rect {
        int x0, y0, x1, y1;
    };
    // Hands over a frame: rectangle `from` of `texture` (of the shared
    // objects) goes to rectangle `to` of the window (linear filtering when
    // the sizes differ) once `fence` (a GLsync, the caller's to delete after
    // Wait) has passed. Waits for the frame before first.
    void Show(unsigned texture, Rect from, Rect to, bool linear, void* fence);
    // Until the last frame handed over is on the window: the texture is free.
    void Wait();
    // Waits, then lets go of the window (its surface is about to go); the
    // next Show takes it again.
    void Release();

private:
    GLPresenter() = default;
    void Run(QOpenGLContext* share, std::promise<bool>* started);

    QWindow* window_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false, release_ = false, busy_ = false;
    unsigned texture_ = 0;
    Rect from_{}, to_{};
    bool linear_ = false;
    void* fence_ = nullptr;
};
