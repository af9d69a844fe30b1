// One connected TCP socket (IPv4, POSIX) that carries text lines: every line
// is written with CR LF; on reading, LF ends a line and a CR right before it
// is dropped. A line longer than TcpLineCap is refused and the connection is
// closed, so a peer cannot make the reader grow without bound.
//
// One thread reads while others write and shut the socket down: Shutdown()
// wakes a reader blocked in ReadLine at once, and the descriptor is closed
// only when the last owner lets go (the socket is held by shared_ptr).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

// Most bytes of one line (without its line end).
inline constexpr std::size_t TcpLineCap = std::size_t(1) << 20;
// A write that cannot go out within this time ends the connection.
inline constexpr int TcpSendTimeoutMs = 5000;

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
    // Text + CR LF, whole; False when the connection is gone (or the peer
    // took nothing for TcpSendTimeoutMs: then it is shut down). Lines of
    // several writers never interleave.
    bool WriteLine(const std::string& text);
    // Ends the connection both ways; later reads give Closed.
    void Shutdown();
    bool Connected() const { return !shut_.load(); }
    // The peer has ended its side (or the socket failed), seen without
    // reading; what it sent before stays readable.
    bool PeerGone() const;
    const std::string& PeerAddress() const { return peer_; }

private:
    // Takes a line out of buffer_ when one is whole.
    bool TakeLine(std::string& line);

    const int fd_;
    const std::string peer_;
    std::atomic<bool> shut_{false};
    std::mutex writeMutex_;
    std::string buffer_;       // bytes read, not yet a whole line
    std::size_t scanned_ = 0;  // bytes of buffer_ known to hold no LF
};
