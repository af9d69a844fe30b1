// One connected TCP socket (IPv4, POSIX) that carries text lines: every line
// is written with CR LF; on reading, LF ends a line and a CR right before it
// is dropped. A line longer than TcpLineCap is refused and the connection is
// closed, so a peer cannot make the reader grow without bound.
//
// Writing never blocks the caller: WriteLine puts the line into the socket's
// outgoing queue, which the socket's own writer thread sends. A peer that
// reads nothing until the queue holds more than its cap, or that takes
// nothing for TcpSendTimeoutMs, has its connection shut down.
//
// One thread reads while others write and shut the socket down: Shutdown()
// wakes a reader blocked in ReadLine at once, and the descriptor is closed
// only when the last owner lets go (the socket is held by shared_ptr).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

// Most bytes of one line (without its line end).
inline constexpr std::size_t TcpLineCap = std::size_t(1) << 20;
// A send that makes no progress within this time ends the connection.
inline constexpr int TcpSendTimeoutMs = 5000;
// Most bytes waiting in a socket's outgoing queue unless SetSendQueueCap
// says otherwise.
inline constexpr std::size_t TcpSendQueueCap = std::size_t(4) << 20;
// How long a closing side lets its queued lines go out first.
inline constexpr int TcpCloseFlushMs = 300;

// The reasons a socket gives for ending a connection itself.
inline constexpr const char* TcpReasonNotReading = "the peer does not read";
inline constexpr const char* TcpReasonTooLong = "a line beyond 1 MiB";

// A failed listen, connect or look-up; what() is the text for the log.
class TNetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TReadResult {
    Line,      // a whole line (possibly empty)
    TimedOut,  // nothing whole within the time
    Closed,    // the peer or Shutdown() ended the connection
    TooLong,   // a line beyond TcpLineCap: the connection is shut down
    Failed,    // a socket error: the connection is shut down
};

class TTcpSocket {
public:
    // Takes over a connected descriptor.
    explicit TTcpSocket(int fd, std::string peerAddress = "");
    ~TTcpSocket();
    TTcpSocket(const TTcpSocket&) = delete;
    TTcpSocket& operator=(const TTcpSocket&) = delete;

    // Connects to host:port (a dotted address or a name) within timeoutMs.
    static std::shared_ptr<TTcpSocket> Connect(const std::string& host, int port, int timeoutMs);

    // The next line into Line, waiting at most timeoutMs (< 0: no limit).
    // For one reading thread at a time.
    TReadResult ReadLine(std::string& line, int timeoutMs);
    // Queues Text + CR LF, whole, for the writer thread and returns at once;
    // False when the connection is gone, or when the queue would exceed its
    // cap (the connection is then shut down: the peer does not read). Lines
    // of several writers never interleave.
    bool WriteLine(const std::string& text);
    // Waits until the queued lines are sent, at most timeoutMs; True when
    // they are (False also when the connection ended first).
    bool Flush(int timeoutMs);
    // Ends the connection both ways; later reads give Closed, queued lines
    // are dropped. Reason (the first one given) says why, for the log.
    void Shutdown();
    void Shutdown(const std::string& reason);
    // Why the socket itself or its owner ended the connection; empty when
    // the peer ended it or nothing said why.
    std::string Reason() const;
    void SetSendQueueCap(std::size_t bytes);
    bool Connected() const { return !shut_.load(); }
    // The peer has ended its side (or the socket failed), seen without
    // reading; what it sent before stays readable.
    bool PeerGone() const;
    const std::string& PeerAddress() const { return peer_; }

private:
    // Takes a line out of buffer_ when one is whole.
    bool TakeLine(std::string& line);
    // The writer thread: sends what is queued until the socket goes.
    void Write();

    const int fd_;
    const std::string peer_;
    std::atomic<bool> shut_{false};
    std::string buffer_;       // bytes read, not yet a whole line
    std::size_t scanned_ = 0;  // bytes of buffer_ known to hold no LF

    mutable std::mutex outMutex_;  // the queue, its counts and the reason
    std::condition_variable outSignal_;
    std::deque<std::string> out_;
    std::size_t outBytes_ = 0;
    std::size_t outCap_ = TcpSendQueueCap;
    bool sending_ = false;  // the writer has taken lines it has not sent yet
    bool ending_ = false;   // the destructor runs: the writer ends
    std::string reason_;
    std::thread writer_;
};
