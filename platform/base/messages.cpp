/*
 * Maps window handles to handlers and carries messages to the thread of the QCoreApplication.
 * Posted messages travel as Qt events to one Dispatcher object; sent ones wait in gSentQueue until
 * ProcessSentMessages takes them out, while their senders sleep on gSentDone until marked done.
 * gMutex guards the window table, the queue and the dispatcher state, and is released before a
 * handler runs. A GUI thread that must wait for another thread does so through
 * WaitHandlingSentMessages, which keeps serving the queue.
 */
#include "platform/base/messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

struct Window {
    MessageHandler handler;
    std::thread::id creator;  // stands in for the GUI thread while no application exists
};

// Shared by the sender and the queue. result and done are written under gMutex; result stays 0
// when the message is dropped instead of handled.
struct Sent {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
};

std::mutex gMutex;
std::condition_variable_any gWake;  // GUI-thread waiters: a message was sent or a wait ended
std::condition_variable gSentDone;  // senders: their message was handled
std::unordered_map<HWND, std::shared_ptr<Window>> gWindows;
std::deque<std::shared_ptr<Sent>> gSentQueue;
// Counts up and is not reset, so the handle of a destroyed window does not come to mean a newer
// one.
std::uintptr_t gNextHandle = 0x10000;  // handles are opaque numbers, never dereferenced

const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kWakeType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PostedEvent : QEvent {
    PostedEvent(HWND h, UINT m, WPARAM w, LPARAM l)
        : QEvent(kPostedType), hwnd(h), message(m), wParam(w), lParam(l) {}
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The shared pointer keeps the handler alive through a call even if that same call destroys its
// window.
std::shared_ptr<Window> FindWindow(HWND hwnd) {
    std::lock_guard lock(gMutex);
    auto it = gWindows.find(hwnd);
    return it == gWindows.end() ? nullptr : it->second;
}

LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto w = FindWindow(hwnd);
    if (!w || !w->handler) return 0;
    return w->handler(message, wParam, lParam);
}

bool gDispatcherAlive = false;  // under gMutex: sent messages can still be handled

// Clearing the flag and emptying the queue under one lock leaves no gap: a sender either queued
// before and is released here, or sees the flag down in SendMessage and returns 0.
void ReleaseAllSenders() {
    {
        std::lock_guard lock(gMutex);
        gDispatcherAlive = false;
        for (auto& item : gSentQueue) item->done = true;
        gSentQueue.clear();
    }
    gSentDone.notify_all();
}

// Receives the posted messages and the wake-ups for sent ones on the GUI thread.
class Dispatcher : public QObject {
public:
    // The application is going: nobody will handle what is still queued.
    ~Dispatcher() override { ReleaseAllSenders(); }

    bool event(QEvent* e) override {
        if (e->type() == kPostedType) {
            auto* p = static_cast<PostedEvent*>(e);
            ProcessSentMessages();  // sent messages overtake posted ones, as on Windows
            Dispatch(p->hwnd, p->message, p->wParam, p->lParam);
            return true;
        }
        if (e->type() == kWakeType) {
            ProcessSentMessages();
            return true;
        }
        return QObject::event(e);
    }
};

QPointer<Dispatcher> gDispatcher;
QCoreApplication* gDispatcherApp = nullptr;

// The dispatcher of the current application, made on first use.
Dispatcher* GetDispatcher() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    std::lock_guard lock(gMutex);
    if (!gDispatcher || gDispatcherApp != app) {
        auto* d = new Dispatcher;
        // Qt delivers events on the receiver's own thread, so a dispatcher first needed by a
        // worker must move to the application's thread.
        if (d->thread() != app->thread()) d->moveToThread(app->thread());
        // Dies with the application.
        QObject::connect(app, &QObject::destroyed, d, [d] { delete d; });
        gDispatcher = d;
        gDispatcherApp = app;
        gDispatcherAlive = true;
    }
    return gDispatcher.data();
}

}  // namespace

bool IsGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

HWND CreateMessageWindow(MessageHandler handler) {
    std::lock_guard lock(gMutex);
    const HWND h = reinterpret_cast<HWND>(gNextHandle++);
    gWindows.emplace(
        h, std::make_shared<Window>(Window{std::move(handler), std::this_thread::get_id()}));
    return h;
}

void DestroyMessageWindow(HWND hwnd) {
    {
        std::lock_guard lock(gMutex);
        gWindows.erase(hwnd);
        // Senders waiting on this window get 0 now.
        for (auto it = gSentQueue.begin(); it != gSentQueue.end();) {
            if ((*it)->hwnd == hwnd) {
                (*it)->done = true;
                it = gSentQueue.erase(it);
            } else {
                ++it;
            }
        }
    }
    gSentDone.notify_all();
}

bool IsWindow(HWND hwnd) {
    return FindWindow(hwnd) != nullptr;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hwnd)) return false;
    Dispatcher* d = GetDispatcher();
    if (!d) return false;
    QCoreApplication::postEvent(d, new PostedEvent(hwnd, message, wParam, lParam));
    return true;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto w = FindWindow(hwnd);
    if (!w) return 0;
    Dispatcher* d = GetDispatcher();
    if (!d) {
        // No event loop: only the window's own thread can handle it.
        return std::this_thread::get_id() == w->creator ? Dispatch(hwnd, message, wParam, lParam)
                                                        : 0;
    }
    // Queueing here would make the GUI thread wait for itself.
    if (IsGuiThread()) return Dispatch(hwnd, message, wParam, lParam);

    auto item = std::make_shared<Sent>(Sent{hwnd, message, wParam, lParam});
    {
        std::lock_guard lock(gMutex);
        // Checked under the lock, because the application may have gone since GetDispatcher
        // returned; an item queued after that would leave the sender waiting for ever.
        if (!gDispatcherAlive) return 0;
        gSentQueue.push_back(item);
    }
    // Two wake-ups, as the GUI thread may be in WaitHandlingSentMessages, which watches gWake, or
    // in its event loop, which needs an event.
    gWake.notify_all();
    QCoreApplication::postEvent(d, new QEvent(kWakeType));

    std::unique_lock lock(gMutex);
    gSentDone.wait(lock, [&] { return item->done; });
    return item->result;
}

void ProcessSentMessages() {
    if (!IsGuiThread()) return;
    for (;;) {
        std::shared_ptr<Sent> item;
        {
            std::lock_guard lock(gMutex);
            if (gSentQueue.empty()) return;
            // Taken out before the handler runs, so a nested call from inside the handler goes on
            // with the next message instead of repeating this one.
            item = gSentQueue.front();
            gSentQueue.pop_front();
        }
        LRESULT r = 0;
        try {
            r = Dispatch(item->hwnd, item->message, item->wParam, item->lParam);
        } catch (...) {
            // The sender must be released even when the handler fails.
            {
                std::lock_guard lock(gMutex);
                item->done = true;
            }
            gSentDone.notify_all();
            throw;
        }
        {
            std::lock_guard lock(gMutex);
            item->result = r;
            item->done = true;
        }
        gSentDone.notify_all();
    }
}

// Passing through the mutex makes sure a waiter that has just found done() false is already asleep
// on gWake, so the notification reaches it.
void WakeMessageWaiters() {
    { std::lock_guard lock(gMutex); }
    gWake.notify_all();
}

bool WaitHandlingSentMessages(const std::function<bool()>& done,
                              std::chrono::steady_clock::time_point deadline) {
    const bool gui = IsGuiThread();
    for (;;) {
        // Runs before the lock is taken, since it locks gMutex itself and the handlers may too.
        if (gui) ProcessSentMessages();
        std::unique_lock lock(gMutex);
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Short slices keep the wait robust against a missed wake-up.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        if (until > deadline) until = deadline;
        // On the GUI thread a queued message also ends the sleep, and the next round handles it.
        gWake.wait_until(lock, until, [&] { return done() || (gui && !gSentQueue.empty()); });
    }
}
