// A TCP server on all local IPv4 addresses with a thread per connection.
// It serves one peer at a time: a connection that comes while one is open is
// closed at once, unread, so that a third party can neither take the line
// nor hold sockets open. One that comes while the last connection's end
// events still run (its socket already closed) waits for them and is served
// next, so that a peer coming straight back is not turned away.
//
// The connection's thread runs OnConnect, then OnExecute over and over while
// the server is active and the connection open, then OnDisconnect. An
// exception from OnConnect or OnExecute goes to OnException and ends the
// connection. The events run on the connection's thread; they may send
// window messages to the GUI thread, which is why Stop waits for the threads
// with TThread::WaitFor (it answers those messages meanwhile).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/tcpsocket.h"

class TThread;

class TTcpServer {
public:
    using TEvent = std::function<void(TTcpSocket& connection)>;
    using TExceptionEvent = std::function<void(TTcpSocket& connection, const std::string& what)>;

    TTcpServer();
    ~TTcpServer();  // stops
    TTcpServer(const TTcpServer&) = delete;
    TTcpServer& operator=(const TTcpServer&) = delete;

    // Set these before Start.
    int DefaultPort = 20000;  // 0: a free port of the system's choice
    TEvent OnConnect;
    TEvent OnExecute;
    TEvent OnDisconnect;
    TExceptionEvent OnException;

    // Listens on DefaultPort; raises TNetError (the port taken, ...). Does
    // nothing while active.
    void Start();
    // Inactive first (the connection's events see it), then the lines queued
    // to the peer sent (TcpCloseFlushMs at most), the sockets shut and every
    // thread waited for. Safe to call twice and from the GUI thread.
    void Stop();
    bool Active() const;
    // The port listened on while active (DefaultPort, or the one chosen for 0).
    int Port() const;

    // A connection's thread runs its events (until OnDisconnect has
    // returned): a new connection would be closed at once.
    bool Serving() const;
    // The opponent's connection: the first one, while it is open; null else.
    // Held by the caller, the socket stays valid after the server lets go.
    std::shared_ptr<TTcpSocket> FirstConnection() const;
    // Queues the line on the first connection under the connection list's
    // lock (it never waits for the peer); False without one.
    bool SendToFirst(const std::string& line);

private:
    class TAcceptThread;
    class TConnectionThread;
    friend class TAcceptThread;
    friend class TConnectionThread;

    // On the accept thread: a new descriptor, served or closed at once.
    void Accepted(int fd, const std::string& peer);
    // The connection thread has ended its events; a connection waiting for
    // that is served now.
    void ConnectionEnded(TConnectionThread* thread);
    // Under mutex_: the connection on Fd becomes the served one.
    void Serve(int fd, const std::string& peer);

    mutable std::mutex mutex_;  // the connection list and the state below
    bool active_ = false;
    int listenFd_ = -1;
    int port_ = 0;
    std::unique_ptr<TAcceptThread> acceptThread_;
    std::unique_ptr<TConnectionThread> connection_;  // the one served peer
    std::shared_ptr<TTcpSocket> first_;              // its socket while open
    std::vector<std::unique_ptr<TConnectionThread>> ended_;  // to be waited for
    int waitingFd_ = -1;  // came while the last connection's end events ran
    std::string waitingPeer_;
};
