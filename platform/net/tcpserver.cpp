#include "platform/net/tcpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/thread.h"

namespace {
// How often the accept thread looks at its stop flag besides being woken.
constexpr int AcceptSliceMs = 100;
}  // namespace

class TTcpServer::TAcceptThread : public TThread {
public:
    TAcceptThread(TTcpServer& server, int fd) : server_(server), fd_(fd) {}
    ~TAcceptThread() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override {
        while (!Terminated()) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, AcceptSliceMs);
            if (ready <= 0 || Terminated()) continue;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const int fd =
                ::accept4(fd_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
            if (fd < 0) continue;
            char text[INET_ADDRSTRLEN] = "";
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            server_.Accepted(fd, text);
        }
    }

private:
    TTcpServer& server_;
    const int fd_;
};

class TTcpServer::TConnectionThread : public TThread {
public:
    TConnectionThread(TTcpServer& server, std::shared_ptr<TTcpSocket> socket)
        : server_(server), socket_(std::move(socket)) {}
    ~TConnectionThread() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override {
        TTcpSocket& s = *socket_;
        try {
            if (server_.OnConnect) server_.OnConnect(s);
            while (!Terminated() && server_.Active() && s.Connected())
                if (server_.OnExecute) server_.OnExecute(s);
        } catch (const std::exception& e) {
            Exception(e.what());
        } catch (...) {
            Exception("unknown exception");
        }
        // What the events queued last (a stopping host's command) goes first.
        s.Flush(TcpCloseFlushMs);
        s.Shutdown();
        {
            std::lock_guard<std::mutex> lock(server_.mutex_);
            if (server_.first_ == socket_) server_.first_.reset();
        }
        try {
            if (server_.OnDisconnect) server_.OnDisconnect(s);
        } catch (const std::exception& e) {
            OutputDebugString(std::string("tcp server: disconnect: ") + e.what());
        }
        // The descriptor closes now unless someone still holds the socket: a
        // peer still sending then gets a reset instead of a full window.
        socket_.reset();
        server_.ConnectionEnded(this);
    }

private:
    void Exception(const std::string& what) {
        try {
            if (server_.OnException) server_.OnException(*socket_, what);
        } catch (...) {
            OutputDebugString("tcp server: the exception handler raised");
        }
    }

    TTcpServer& server_;
    std::shared_ptr<TTcpSocket> socket_;
};

TTcpServer::TTcpServer() = default;

TTcpServer::~TTcpServer() {
    Stop();
}

void TTcpServer::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (active_) return;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw TNetError(std::string("socket: ") + std::strerror(errno));
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);  // all local addresses, as LAN play needs
    address.sin_port = htons(std::uint16_t(DefaultPort));
    if (DefaultPort < 0 || DefaultPort > 65535 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        throw TNetError("port " + std::to_string(DefaultPort) + ": " + why);
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listenFd_ = fd;
    active_ = true;
    acceptThread_ = std::make_unique<TAcceptThread>(*this, fd);
    acceptThread_->Start();
}

void TTcpServer::Stop() {
    std::unique_ptr<TAcceptThread> acceptor;
    std::shared_ptr<TTcpSocket> first;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        active_ = false;
        acceptor = std::move(acceptThread_);
        first = first_;
    }
    // The lines queued last go out first, as long as the peer takes them.
    if (first) {
        first->Flush(TcpCloseFlushMs);
        first->Shutdown();
    }
    // No connection is taken after this.
    if (acceptor) {
        acceptor->Terminate();
        acceptor->WaitFor();
        acceptor.reset();
    }
    // The threads move out of the server: an ending one frees the others it
    // finds in ended_ (ConnectionEnded), so none may stay there while this
    // thread waits for it. An ending one starts no other while the server is
    // inactive.
    std::vector<std::unique_ptr<TConnectionThread>> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (connection_) threads.push_back(std::move(connection_));
        for (auto& t : ended_) threads.push_back(std::move(t));
        ended_.clear();
        if (waitingFd_ >= 0) ::close(waitingFd_);
        waitingFd_ = -1;
    }
    // Their events may be sending to the GUI thread: WaitFor answers them.
    for (const auto& t : threads) {
        t->Terminate();
        t->WaitFor();
    }
    threads.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    first_.reset();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    port_ = 0;
}

bool TTcpServer::Active() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

int TTcpServer::Port() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return port_;
}

bool TTcpServer::Serving() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connection_ != nullptr;
}

std::shared_ptr<TTcpSocket> TTcpServer::FirstConnection() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_ && first_->Connected() ? first_ : nullptr;
}

bool TTcpServer::SendToFirst(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_ && first_->Connected() && first_->WriteLine(line);
}

void TTcpServer::Accepted(int fd, const std::string& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    // One opponent at a time: a further connection while one is open is
    // closed unread. One that comes while the last one's end events still
    // run (its socket closed) waits for them; a second such one is closed.
    if (!active_ || (connection_ && (first_ || waitingFd_ >= 0))) {
        OutputDebugString("tcp server: a further connection from " + peer + " closed");
        ::close(fd);
        return;
    }
    if (connection_) {
        waitingFd_ = fd;
        waitingPeer_ = peer;
        return;
    }
    // The earlier connections' threads have run all their events.
    for (const auto& t : ended_) t->WaitFor();
    ended_.clear();
    Serve(fd, peer);
}

void TTcpServer::Serve(int fd, const std::string& peer) {
    first_ = std::make_shared<TTcpSocket>(fd, peer);
    connection_ = std::make_unique<TConnectionThread>(*this, first_);
    connection_->Start();
}

void TTcpServer::ConnectionEnded(TConnectionThread* thread) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The others ended before (they are past this point): they go now.
    for (auto it = ended_.begin(); it != ended_.end();)
        if (it->get() != thread) {
            (*it)->WaitFor();
            it = ended_.erase(it);
        } else {
            ++it;
        }
    if (connection_.get() == thread) ended_.push_back(std::move(connection_));
    if (waitingFd_ < 0) return;
    const int fd = waitingFd_;
    waitingFd_ = -1;
    if (active_)
        Serve(fd, waitingPeer_);
    else
        ::close(fd);
}
