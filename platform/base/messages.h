// Window messages between threads, backed by Qt's event loop. A "window" here
// is a handle with a handler that runs on the GUI thread (the thread of the
// QCoreApplication). PostMessage queues; SendMessage from another thread
// blocks until the GUI thread has handled the message. The GUI thread handles
// sent messages whenever its event loop runs and while it waits for a thread
// (TThread::WaitFor), so a worker blocked in SendMessage cannot deadlock it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// The same aliases as the Direct3D layer's records: a window handle is an
// opaque pointer, null is no window.
using HWND = void*;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using DWORD = std::uint32_t;

// A queued message as a message hook sees it.
struct TMsg {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    struct {
        std::int32_t x, y;
    } pt;
};

// Window message ids used by the input hook.
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_USER = 0x0400;

// The system's own messages.
constexpr UINT MsgStartGraphics = 1025;    // to the splash window: run the graphics start-up
constexpr UINT MsgNetLinePending = 33768;  // network reader: a received line waits in the buffer
constexpr UINT MsgNetConnectionState = 33868;  // TCP server: a connection came or went
constexpr UINT MsgSearchDone = 34268;          // search finished / lobby list arrived
constexpr UINT MsgHostPinged = 34568;          // lobby: one host answered a ping
constexpr UINT MsgPingsDone = 34768;           // lobby: pinging finished / lobby closed

constexpr std::uint16_t LOWORD(std::uintptr_t v) {
    return static_cast<std::uint16_t>(v & 0xFFFF);
}
constexpr std::uint16_t HIWORD(std::uintptr_t v) {
    return static_cast<std::uint16_t>((v >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(std::uint16_t lo, std::uint16_t hi) {
    return static_cast<LPARAM>(static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) |
                                                         (static_cast<std::uint32_t>(hi) << 16)));
}

using MessageHandler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

// A new window whose handler runs on the GUI thread.
HWND CreateMessageWindow(MessageHandler handler);
// Pending posted messages to it are dropped; senders blocked on it get 0.
void DestroyMessageWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

// Queues the message for the GUI thread. False for an unknown window or when
// no QCoreApplication exists.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// On the GUI thread the handler is called at once; from another thread the
// call blocks until the GUI thread handled it. Without an application only
// the window's creating thread gets an answer. 0 for an unknown or destroyed
// window, and for senders still waiting when the application goes.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// True on the thread of the QCoreApplication.
bool IsGuiThread();
// Handles the messages other threads are blocked on; only on the GUI thread.
void ProcessSentMessages();
// Blocks until done() is true or the deadline passes (false then). On the GUI
// thread, sent messages are handled meanwhile. done() is called under the
// layer's lock and must only read state (an atomic flag); whoever makes it
// true calls WakeMessageWaiters().
bool WaitHandlingSentMessages(
    const std::function<bool()>& done,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
void WakeMessageWaiters();
