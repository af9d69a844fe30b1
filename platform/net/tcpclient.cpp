/*
 * Holds one TCP connection at a time and lets it be replaced or dropped while other threads use
 * it. Each operation takes its own shared pointer under the mutex and works on that after
 * unlocking, so a concurrent Disconnect cannot destroy the socket in the middle of a read.
 */
#include "platform/net/tcpclient.h"

TTcpClient::~TTcpClient() {
    // Cleared first so that the handler does not run while the object is being destroyed.
    OnDisconnected = nullptr;
    Disconnect();
}

std::shared_ptr<TTcpSocket> TTcpClient::Socket() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return socket_;
}

void TTcpClient::Connect() {
    Disconnect();
    auto socket = TTcpSocket::Connect(Host, Port, ConnectTimeoutMs);
    socket->SetSendQueueCap(SendQueueCap);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Published only after the queue cap is set.
        socket_ = socket;
    }
    if (OnConnected) OnConnected();
}

void TTcpClient::Disconnect() {
    const auto socket = Socket();
    if (socket) socket->Flush(TcpCloseFlushMs);
    Drop(socket, true);
}

void TTcpClient::Drop(const std::string& reason) {
    const auto socket = Socket();
    if (!socket) return;
    socket->Shutdown(reason);
    Drop(socket, true);
}

std::string TTcpClient::LastReason() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastReason_;
}

void TTcpClient::Drop(const std::shared_ptr<TTcpSocket>& socket, bool notify) {
    if (!socket) return;
    socket->Shutdown();
    bool current = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A newer connection may have taken its place meanwhile; that one must stay.
        if (socket_ == socket) {
            socket_.reset();
            lastReason_ = socket->Reason();
            current = true;
        }
    }
    // Once per connection: only the thread that took it out tells.
    if (current && notify && OnDisconnected) OnDisconnected();
}

bool TTcpClient::Connected() const {
    const auto socket = Socket();
    return socket && socket->Connected();
}

TReadResult TTcpClient::ReadLine(std::string& line, int timeoutMs) {
    line.clear();
    const auto socket = Socket();
    if (!socket) return TReadResult::Closed;
    const TReadResult result = socket->ReadLine(line, timeoutMs);
    // A time-out keeps the connection; other results without a line end it.
    if (result != TReadResult::Line && result != TReadResult::TimedOut) Drop(socket, true);
    return result;
}

bool TTcpClient::WriteLine(const std::string& text) {
    const auto socket = Socket();
    return socket && socket->WriteLine(text);
}
