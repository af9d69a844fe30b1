#include "app/net/netgame.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/net/clientthread.h"
#include "app/lobby/lobbyclient.h"
#include "app/net/nethandover.h"
#include "app/net/netline.h"
#include "app/net/netsend.h"
#include "app/shellhooks.h"
#include "app/shelllog.h"
#include "game/messages.h"
#include "platform/net/tcpclient.h"
#include "platform/net/tcpserver.h"

TReceived Received;

namespace {

// How long the host's reader waits for a line in one pass, and the joining
// side's reader for one line.
constexpr int ServerReadMs = 1000;
constexpr int ClientReadMs = 5000;
constexpr int ReadSliceMs = 100;
constexpr int ConnectTimeoutMs = 5000;

std::atomic<HWND> reportWindow{nullptr};
std::atomic<int> netPort{20000};
std::mutex nameMutex;
std::string hostedGameName;

void Report(bool connected, bool wait) {
    const HWND window = reportWindow.load();
    if (!window) return;
    if (wait)
        SendMessage(window, MsgNetConnectionState, connected ? 1 : 0, 0);
    else
        PostMessage(window, MsgNetConnectionState, connected ? 1 : 0, 0);
}

void LogDropped(const std::string& line, const std::string& why) {
    // A bad line may be long or binary: its start only, other bytes as \xNN.
    std::string shown;
    for (const char ch : line.substr(0, 80)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f) {
            shown += ch;
        } else {
            static const char digits[] = "0123456789abcdef";
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 15];
        }
    }
    ShellLog("network line dropped (" + why + "): " + shown);
}

}  // namespace

TTcpServer& Server() {
    static TTcpServer server;
    return server;
}

TTcpClient& Client() {
    static TTcpClient client;
    return client;
}

void InstallNetworkPlay(HWND window, int port) {
    reportWindow = window;
    netPort = port;
    TTcpServer& server = Server();
    if (!server.Active()) {
        server.OnConnect = [](TTcpSocket&) { ServerConnect(); };
        server.OnExecute = [](TTcpSocket& connection) { ServerExecute(connection); };
        server.OnDisconnect = [](TTcpSocket&) { ServerDisconnect(); };
        server.OnException = [](TTcpSocket&, const std::string& what) { ServerException(what); };
    }
    TTcpClient& client = Client();
    if (!client.Connected()) {
        client.OnConnected = [] { ClientConnectedEvent(); };
        client.OnDisconnected = [] { ClientDisconnectedEvent(); };
    }
    SetNetLineSink([](const std::string& line) {
        if (ServerActive()) return Server().SendToFirst(line);
        return Client().WriteLine(line);
    });
    TShellHooks& hooks = ShellHooks();
    hooks.IsHosting = [] { return ServerActive(); };
    hooks.StopServer = [] { StopServer(); };
    hooks.ClientConnected = [] { return ClientConnected(); };
    hooks.DisconnectClient = [] { DisconnectClient(); };
}

void UninstallNetworkPlay() {
    StopClientThread();
    StopServer();
    SetNetLineSink(nullptr);
    reportWindow = nullptr;
}

// ---- Hosting ----

void StartServer() {
    TTcpServer& server = Server();
    server.DefaultPort = netPort.load();
    server.Start();
}

void StopServer() {
    Server().Stop();
}

bool ServerActive() {
    return Server().Active();
}

void SetHostedGameName(const std::string& name) {
    std::lock_guard<std::mutex> lock(nameMutex);
    hostedGameName = name;
}

void ServerConnect() {
    DeleteLobbyEntry();
    Report(true, true);
}

void ServerDisconnect() {
    if (ServerActive()) {
        std::string name;
        {
            std::lock_guard<std::mutex> lock(nameMutex);
            name = hostedGameName;
        }
        AddLobbyEntry(name);
    }
    Report(false, false);
}

void ServerException(const std::string& what) {
    ShellLog("network connection: " + what);
    DeleteLobbyEntry();
}

void ServerExecute(TTcpSocket& connection) {
    if (!ServerActive()) return;
    // A read that finds the connection closed by the peer ends the pass and
    // the connection.
    std::string text;
    if (connection.ReadLine(text, ServerReadMs) != TReadResult::Line || text.empty()) return;
    const TNetLine line = ParseNetProtocolLine(text);
    if (line.Kind == TNetLineKind::Dropped) {
        LogDropped(text, line.Why);
        return;
    }
    if (line.Kind == TNetLineKind::Command && line.Code == 13) return;  // the host ignores it
    // The game loop must have taken the last event; a stopping server or a
    // peer that has gone ends the wait and the line is dropped.
    WaitForNetEventFree([&] { HandOverNetLine(line); },
                        [&] { return !ServerActive() || connection.PeerGone(); });
}

// ---- Joining ----

void ConnectClient(const std::string& host) {
    TTcpClient& client = Client();
    client.Host = host;
    client.Port = netPort.load();
    client.ConnectTimeoutMs = ConnectTimeoutMs;
    client.Connect();
}

bool ClientConnected() {
    return Client().Connected();
}

void DisconnectClient() {
    Client().Disconnect();
}

void ClientConnectedEvent() {
    game::MoveAnimating = false;
    DeleteLobbyEntry();
    Report(true, true);
}

void ClientDisconnectedEvent() {
    Report(false, false);
}

void TClientThread::Execute() {
    TTcpClient& client = Client();
    while (!Terminated()) {
        if (!client.Connected()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // Up to 5 s for a line, in slices, so that a stop is seen at once.
        std::string line;
        TReadResult got = TReadResult::TimedOut;
        for (int waited = 0; waited < ClientReadMs && !Terminated(); waited += ReadSliceMs) {
            got = client.ReadLine(line, ReadSliceMs);
            if (got != TReadResult::TimedOut) break;
        }
        if (got != TReadResult::Line) continue;
        if (line.empty() || !client.Connected()) continue;
        {
            std::lock_guard<TCriticalSection> lock(*GameLock);
            Received.Pending = true;
            Received.Line = line;
        }
        // One line at a time: the next is read once the main thread took this.
        for (;;) {
            const HWND window = reportWindow.load();
            if (window) SendMessage(window, MsgNetLinePending, 0, 0);
            {
                std::lock_guard<TCriticalSection> lock(*GameLock);
                if (!Received.Pending || Terminated()) break;
            }
            // Still pending: the game loop has an event to take first.
            AwaitResetNetEvent(std::chrono::milliseconds(20));
        }
    }
}

void StartClientThread() {
    if (ClientThread) {
        ClientThread->Terminate();
        ClientThread->WaitFor();
    }
    ClientThread = std::make_unique<TClientThread>();
    ClientThread->Start();
}

void ParseNetLine() {
    if (!GameLock) return;
    std::lock_guard<TCriticalSection> lock(*GameLock);
    if (!Received.Pending || NetEvent != NetEventNone) return;
    Received.Pending = false;
    const std::string text = Received.Line;
    const TNetLine line = ParseNetProtocolLine(text);
    if (line.Kind == TNetLineKind::Dropped) {
        LogDropped(text, line.Why);
        return;
    }
    if (line.Kind == TNetLineKind::Move) {
        if (Client().Connected()) HandOverNetLine(line);
        return;
    }
    if (line.Code == 13) {
        const HWND window = reportWindow.load();
        if (window) PostMessage(window, MsgNetConnectionState, 0, 0);
        return;
    }
    HandOverNetLine(line);
}
