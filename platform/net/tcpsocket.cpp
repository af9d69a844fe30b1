#include "platform/net/tcpsocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

std::string ErrorText(int error) {
    char buffer[256];
    // The GNU variant returns the text (maybe not in buffer).
    return strerror_r(error, buffer, sizeof buffer);
}

// Milliseconds left until the deadline, for poll; -1 without one.
int Remaining(std::chrono::steady_clock::time_point deadline, bool limited) {
    if (!limited) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

TTcpSocket::TTcpSocket(int fd, std::string peerAddress) : fd_(fd), peer_(std::move(peerAddress)) {
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A peer that stops reading must not hold a writer for good.
    timeval limit{TcpSendTimeoutMs / 1000, (TcpSendTimeoutMs % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

TTcpSocket::~TTcpSocket() {
    ::close(fd_);
}

std::shared_ptr<TTcpSocket> TTcpSocket::Connect(const std::string& host, int port, int timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int looked = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (looked != 0) throw TNetError(host + ": " + ::gai_strerror(looked));
    std::string why = "no address";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            why = ErrorText(errno);
            continue;
        }
        // Non-blocking while connecting, so that the time-out holds.
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                const int ready = ::poll(&p, 1, Remaining(deadline, true));
                if (ready == 0) {
                    error = ETIMEDOUT;
                } else if (ready < 0) {
                    error = errno;
                } else {
                    socklen_t length = sizeof error;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                }
            }
        }
        if (error != 0) {
            why = ErrorText(error);
            ::close(fd);
            continue;
        }
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        char text[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text,
                    sizeof text);
        ::freeaddrinfo(found);
        return std::make_shared<TTcpSocket>(fd, text);
    }
    ::freeaddrinfo(found);
    throw TNetError(host + ":" + service + ": " + why);
}

bool TTcpSocket::TakeLine(std::string& line) {
    const std::size_t lf = buffer_.find('\n', scanned_);
    if (lf == std::string::npos) {
        scanned_ = buffer_.size();
        return false;
    }
    std::size_t end = lf;
    if (end > 0 && buffer_[end - 1] == '\r') --end;
    line.assign(buffer_, 0, end);
    buffer_.erase(0, lf + 1);
    scanned_ = 0;
    return true;
}

TReadResult TTcpSocket::ReadLine(std::string& line, int timeoutMs) {
    line.clear();
    const bool limited = timeoutMs >= 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    for (;;) {
        if (TakeLine(line)) {
            if (line.size() > TcpLineCap) break;
            return TReadResult::Line;
        }
        // A CR may still follow as the line's last byte: one byte of room.
        if (buffer_.size() > TcpLineCap + 1) break;
        if (shut_.load()) return TReadResult::Closed;
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, Remaining(deadline, limited));
        if (ready < 0) {
            if (errno == EINTR) continue;
            Shutdown();
            return TReadResult::Failed;
        }
        if (ready == 0) return TReadResult::TimedOut;
        if (shut_.load()) return TReadResult::Closed;
        char chunk[16384];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got == 0) {
            Shutdown();
            return TReadResult::Closed;
        }
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            Shutdown();
            return TReadResult::Failed;
        }
        buffer_.append(chunk, std::size_t(got));
    }
    line.clear();
    buffer_.clear();
    scanned_ = 0;
    Shutdown();
    return TReadResult::TooLong;
}

bool TTcpSocket::WriteLine(const std::string& text) {
    const std::string data = text + "\r\n";
    std::lock_guard<std::mutex> lock(writeMutex_);
    std::size_t sent = 0;
    while (sent < data.size()) {
        if (shut_.load()) return false;
        const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            // EAGAIN: the send time-out ran out; the peer is not reading.
            Shutdown();
            return false;
        }
        sent += std::size_t(n);
    }
    return true;
}

bool TTcpSocket::PeerGone() const {
    if (shut_.load()) return true;
    pollfd p{fd_, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void TTcpSocket::Shutdown() {
    if (shut_.exchange(true)) return;
    // Wakes a poll or recv in the reading thread; the descriptor stays open
    // until the last owner lets go, so it cannot be reused meanwhile.
    ::shutdown(fd_, SHUT_RDWR);
}
