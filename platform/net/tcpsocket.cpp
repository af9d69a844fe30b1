/*
 * Carries text lines over one connected socket, with a separate path for each direction. The
 * reading thread gathers bytes in buffer_ and cuts lines out of it without a lock, while outgoing
 * lines pass through out_, under outMutex_, to the writer thread that the constructor starts. Both
 * directions share shut_, which goes from false to true once and never back. Shutdown sets it and
 * wakes whoever is blocked in poll, recv, send or Flush, so that each loop ends by itself. The
 * destructor relies on this to join the writer before it closes the descriptor.
 */
#include "platform/net/tcpsocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
    // The cast cuts off fractions, so less than one millisecond left counts as 0. A passed
    // deadline also gives 0, because poll would take a negative number as no limit at all.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

TTcpSocket::TTcpSocket(int fd, std::string peerAddress) : fd_(fd), peer_(std::move(peerAddress)) {
    // Short lines go out at once instead of waiting until earlier data is acknowledged.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A peer that stops reading must not hold the writer for good.
    timeval limit{TcpSendTimeoutMs / 1000, (TcpSendTimeoutMs % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // Started last: the thread uses the descriptor, the queue and its flags right away, so they
    // must be ready.
    writer_ = std::thread([this] { Write(); });
}

TTcpSocket::~TTcpSocket() {
    // Wakes a send blocked in the writer, which then ends.
    Shutdown();
    {
        // Set under the lock, so that the writer cannot miss it between testing its wait condition
        // and falling asleep.
        std::lock_guard<std::mutex> lock(outMutex_);
        ending_ = true;
    }
    outSignal_.notify_all();
    // The writer may still be using fd_; closing before the join could make it send on a number
    // that the system has already given to something else.
    writer_.join();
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
    // One deadline serves all addresses together: of 5000 ms, a first address that fails after
    // 3000 leaves 2000 for the second.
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
                    // Writable only means that the attempt is over. SO_ERROR tells how it ended
                    // and replaces EINPROGRESS, with 0 on success.
                    socklen_t length = sizeof error;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                }
            }
        }
        if (error != 0) {
            // Each failure replaces the one before, so the exception names that of the last
            // address tried.
            why = ErrorText(error);
            ::close(fd);
            continue;
        }
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        char text[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text,
                    sizeof text);
        ::freeaddrinfo(found);
        // The socket owns the descriptor from here. It is blocking again, which the writer needs:
        // its send must wait for the peer up to the send time-out.
        return std::make_shared<TTcpSocket>(fd, text);
    }
    ::freeaddrinfo(found);
    throw TNetError(host + ":" + service + ": " + why);
}

bool TTcpSocket::TakeLine(std::string& line) {
    // The search resumes where the last one stopped, so a long line that comes in many pieces is
    // not scanned from its start each time.
    const std::size_t lf = buffer_.find('\n', scanned_);
    if (lf == std::string::npos) {
        scanned_ = buffer_.size();
        return false;
    }
    // For "ab\r\ncd" lf is 3 and end becomes 2: the line is "ab" and "cd" stays in the buffer. An
    // LF at position 0 gives an empty line.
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
        // Looks at the buffer before the socket's state, so whole lines already received are still
        // handed out after a shutdown, and without waiting.
        if (TakeLine(line)) {
            // One recv can bring the excess bytes together with their LF, so a whole line needs
            // the check as well as an unfinished one.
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
        // The beginning of a line stays in buffer_ for the next call.
        if (ready == 0) return TReadResult::TimedOut;
        // A Shutdown on another thread also ends the poll; this reports it as Closed.
        if (shut_.load()) return TReadResult::Closed;
        char chunk[16384];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        // The peer has finished sending. Bytes after its last LF are not handed out as a line.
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
    Shutdown(TcpReasonTooLong);
    return TReadResult::TooLong;
}

bool TTcpSocket::WriteLine(const std::string& text) {
    if (shut_.load()) return false;
    std::string data = text + "\r\n";
    bool overflow = false;
    {
        std::lock_guard<std::mutex> lock(outMutex_);
        // Asked again under the lock: Shutdown sets the flag and empties the queue under it, so no
        // line can slip in afterwards.
        if (shut_.load()) return false;
        // The line end counts too: with a cap of 100 and 90 bytes queued, a text of 8 just fits
        // and one of 9 does not.
        if (outBytes_ + data.size() > outCap_) {
            overflow = true;
        } else {
            outBytes_ += data.size();
            out_.push_back(std::move(data));
        }
    }
    // Outside the block above, because Shutdown takes outMutex_ itself.
    if (overflow) {
        Shutdown(TcpReasonNotReading);
        return false;
    }
    outSignal_.notify_all();
    return true;
}

bool TTcpSocket::Flush(int timeoutMs) {
    std::unique_lock<std::mutex> lock(outMutex_);
    // An empty queue is not enough, since the writer takes lines out before it sends them.
    const auto drained = [this] { return shut_.load() || (out_.empty() && !sending_); };
    outSignal_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)), drained);
    return !shut_.load() && out_.empty() && !sending_;
}

void TTcpSocket::Write() {
    // Lines queued meanwhile go out together, up to this many bytes a send.
    constexpr std::size_t BatchBytes = 64 * 1024;
    std::string batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(outMutex_);
            // The last batch is sent or given up by now.
            sending_ = false;
            outSignal_.notify_all();  // a Flush may be waiting
            outSignal_.wait(lock, [this] { return ending_ || !out_.empty(); });
            if (ending_) return;
            batch.clear();
            // The first line is taken whatever its size. After one of 40000 bytes, one of 30000
            // waits for the next round, as 70000 is above 65536.
            while (!out_.empty() && (batch.empty() || batch.size() + out_.front().size() <= BatchBytes)) {
                outBytes_ -= out_.front().size();
                if (batch.empty())
                    batch = std::move(out_.front());
                else
                    batch += out_.front();
                out_.pop_front();
            }
            // Set before the lock is released, so that Flush never finds the queue empty while the
            // batch is still unsent.
            sending_ = true;
        }
        std::size_t sent = 0;
        // A shutdown drops the rest of the batch; the writer then sleeps until the destructor sets
        // ending_.
        while (sent < batch.size() && !shut_.load()) {
            const ssize_t n = ::send(fd_, batch.data() + sent, batch.size() - sent, MSG_NOSIGNAL);
            if (n >= 0) {
                sent += std::size_t(n);
                continue;
            }
            if (errno == EINTR) continue;
            // EAGAIN: the send time-out ran out, the peer takes nothing.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                Shutdown(TcpReasonNotReading);
            else
                Shutdown();
        }
    }
}

bool TTcpSocket::PeerGone() const {
    if (shut_.load()) return true;
    // POLLHUP and POLLERR are reported without being asked for; the time-out of 0 makes this a
    // mere look.
    pollfd p{fd_, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void TTcpSocket::Shutdown() {
    Shutdown(std::string());
}

void TTcpSocket::Shutdown(const std::string& reason) {
    bool first = false;
    {
        // The reason is there before anyone can see the socket shut.
        std::lock_guard<std::mutex> lock(outMutex_);
        // Later calls keep the first reason and do not shut the descriptor down again.
        if (!shut_.load()) {
            reason_ = reason;
            shut_ = true;
            first = true;
        }
        out_.clear();
        outBytes_ = 0;
    }
    // Wakes a poll or recv in the reading thread and a send in the writer;
    // the descriptor stays open until the last owner lets go, so it cannot
    // be reused meanwhile.
    if (first) ::shutdown(fd_, SHUT_RDWR);
    outSignal_.notify_all();
}

std::string TTcpSocket::Reason() const {
    std::lock_guard<std::mutex> lock(outMutex_);
    return reason_;
}

void TTcpSocket::SetSendQueueCap(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(outMutex_);
    // Applies from the next WriteLine on; lines already queued stay, even above a lower cap.
    outCap_ = bytes;
}
