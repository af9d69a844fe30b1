// A TCP client for one connection at a time (IPv4). Connect and Disconnect
// belong to one thread (the GUI thread); a reader thread may read and any
// thread write meanwhile. OnConnected runs inside Connect; OnDisconnected
// runs once per connection, on the thread that ended it: Disconnect, or a
// read that found the connection closed, too long a line or an error.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/tcpsocket.h"

class TTcpClient {
public:
    TTcpClient() = default;
    ~TTcpClient();  // disconnects without the event
    TTcpClient(const TTcpClient&) = delete;
    TTcpClient& operator=(const TTcpClient&) = delete;

    std::string Host;
    int Port = 20000;
    int ConnectTimeoutMs = 5000;
    // The outgoing queue's cap of each connection (TTcpSocket::SetSendQueueCap).
    std::size_t SendQueueCap = TcpSendQueueCap;
    std::function<void()> OnConnected;
    std::function<void()> OnDisconnected;

    // Ends any connection first; raises TNetError when it cannot connect.
    void Connect();
    // Lets the queued lines go out (TcpCloseFlushMs at most), then ends the
    // connection.
    void Disconnect();
    // Ends the connection at once; Reason is what LastReason tells.
    void Drop(const std::string& reason);
    bool Connected() const;
    // Why the last connection that ended was ended on this side (the
    // socket's Reason); empty when the peer ended it or nothing said why.
    std::string LastReason() const;

    // As TTcpSocket::ReadLine; Closed while not connected. A result other
    // than Line or TimedOut ends the connection (OnDisconnected).
    TReadResult ReadLine(std::string& line, int timeoutMs);
    // Queues the line (TTcpSocket::WriteLine); False while not connected.
    bool WriteLine(const std::string& text);

private:
    std::shared_ptr<TTcpSocket> Socket() const;
    // Drops the socket; runs OnDisconnected when Socket was still the
    // current connection.
    void Drop(const std::shared_ptr<TTcpSocket>& socket, bool notify);

    mutable std::mutex mutex_;
    std::shared_ptr<TTcpSocket> socket_;
    std::string lastReason_;
};
