#include "app/net/netgame.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "app/lobby/lobbyclient.h"
#include "app/net/clientthread.h"
#include "app/net/nethandover.h"
#include "app/net/netlimits.h"
#include "app/net/netline.h"
#include "app/net/netsend.h"
#include "app/shellhooks.h"
#include "app/shelllog.h"
#include "game/messages.h"
#include "platform/net/tcpclient.h"
#include "platform/net/tcpserver.h"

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
std::mutex reasonMutex;
std::string disconnectReason;

// The connection reports reach the window in the order they were made. A
// sent message overtakes posted ones, so a quick return's connect (sent)
// would be handled before the last connection's disconnect (posted) and leave
// the window believing it disconnected. Posted reports therefore wait in
// this queue, and the relay window hands them on before any sent one.
constexpr UINT RelayPosted = WM_USER + 1;
constexpr UINT RelaySent = WM_USER + 2;
std::mutex reportMutex;
std::deque<WPARAM> postedReports;
std::atomic<HWND> relayWindow{nullptr};

// On the main thread: the posted reports that wait, then a sent one.
LRESULT Relay(UINT message, WPARAM state) {
    for (;;) {
        WPARAM posted = 0;
        {
            std::lock_guard<std::mutex> lock(reportMutex);
            if (postedReports.empty()) break;
            posted = postedReports.front();
            postedReports.pop_front();
        }
        const HWND window = reportWindow.load();
        if (window) SendMessage(window, MsgNetConnectionState, posted, 0);
    }
    const HWND window = reportWindow.load();
    if (message == RelaySent && window) SendMessage(window, MsgNetConnectionState, state, 0);
    return 0;
}

void Report(bool connected, bool wait) {
    const HWND relay = relayWindow.load();
    if (!relay || !reportWindow.load()) return;
    const WPARAM state = connected ? 1 : 0;
    if (wait) {
        SendMessage(relay, RelaySent, state, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(reportMutex);
        postedReports.push_back(state);
    }
    PostMessage(relay, RelayPosted, 0, 0);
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

void NoteDisconnect(const std::string& reason) {
    if (reason.empty()) return;
    ShellLog("network connection closed: " + reason);
    std::lock_guard<std::mutex> lock(reasonMutex);
    disconnectReason = reason;
}

// One connection's reading: each line checked, chat lines counted against
// MaxChatLinesPerSecond, the rest queued for the game loop. Belongs to the
// one thread that reads the connection.
class TLineIntake {
public:
    // Take: a reason to end the connection, or "" to go on.
    std::string Take(const std::string& text, bool host) {
        if (text.empty()) return {};
        TNetLine line = ParseNetProtocolLine(text);
        if (line.Kind == TNetLineKind::Dropped) {
            Dropped(text, line.Why);
            return {};
        }
        if (line.Kind == TNetLineKind::Command && line.Code == 12) {
            const auto now = std::chrono::steady_clock::now();
            while (!chats_.empty() && now - chats_.front() >= std::chrono::seconds(1))
                chats_.pop_front();
            if (chats_.size() >= std::size_t(MaxChatLinesPerSecond)) return NetReasonChatFlood;
            chats_.push_back(now);
            if (line.Cut)
                ShellLog("network chat line cut to " + std::to_string(MaxChatLineChars) +
                         " characters");
        }
        if (line.Kind == TNetLineKind::Command && line.Code == 13) {
            // Only the joining side acts on it: the host ends the game.
            if (!host) Report(false, false);
            return {};
        }
        TCriticalSection* lock = GameLock;
        if (!lock) return {};
        std::lock_guard<TCriticalSection> hold(*lock);
        if (!QueueNetLine(std::move(line))) return NetReasonQueueFull;
        return {};
    }

    // A new connection: the count of unlogged lines is told, the rest starts afresh.
    void Reset() {
        Dropped("", "");
        chats_.clear();
    }

private:
    // Logs a dropped line, at most MaxDroppedLinesLoggedPerSecond a second;
    // an empty Text only tells how many went unlogged.
    void Dropped(const std::string& text, const std::string& why) {
        const auto now = std::chrono::steady_clock::now();
        if (text.empty() || now - droppedSince_ >= std::chrono::seconds(1)) {
            if (unlogged_ > 0)
                ShellLog("network lines dropped and not logged: " + std::to_string(unlogged_));
            unlogged_ = 0;
            logged_ = 0;
            droppedSince_ = now;
        }
        if (text.empty()) return;
        if (logged_ < MaxDroppedLinesLoggedPerSecond) {
            ++logged_;
            LogDropped(text, why);
        } else {
            ++unlogged_;
        }
    }

    std::deque<std::chrono::steady_clock::time_point> chats_;
    std::chrono::steady_clock::time_point droppedSince_{};
    int logged_ = 0;
    long unlogged_ = 0;
};

// The host's connection thread's intake; a new connection starts afresh
// (the server runs one connection's thread at a time).
TLineIntake hostIntake;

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
    if (!relayWindow.load())
        relayWindow = CreateMessageWindow(
            [](UINT message, WPARAM state, LPARAM) { return Relay(message, state); });
    reportWindow = window;
    netPort = port;
    TTcpServer& server = Server();
    if (!server.Active()) {
        server.OnConnect = [](TTcpSocket& connection) { ServerConnect(connection); };
        server.OnExecute = [](TTcpSocket& connection) { ServerExecute(connection); };
        server.OnDisconnect = [](TTcpSocket& connection) {
            ServerDisconnect(connection.Reason());
        };
        server.OnException = [](TTcpSocket&, const std::string& what) { ServerException(what); };
    }
    TTcpClient& client = Client();
    if (!client.Connected()) {
        client.SendQueueCap = OutboundQueueBytes;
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
    std::lock_guard<std::mutex> lock(reportMutex);
    postedReports.clear();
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

void ServerConnect(TTcpSocket& connection) {
    connection.SetSendQueueCap(OutboundQueueBytes);
    hostIntake.Reset();
    DeleteLobbyEntry();
    Report(true, true);
}

void ServerDisconnect(const std::string& reason) {
    NoteDisconnect(reason);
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
    if (connection.ReadLine(text, ServerReadMs) != TReadResult::Line) return;
    const std::string reason = hostIntake.Take(text, true);
    if (!reason.empty()) connection.Shutdown(reason);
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
    NoteDisconnect(Client().LastReason());
    Report(false, false);
}

std::string TakeNetDisconnectReason() {
    std::lock_guard<std::mutex> lock(reasonMutex);
    std::string reason;
    reason.swap(disconnectReason);
    return reason;
}

void TClientThread::Execute() {
    TTcpClient& client = Client();
    TLineIntake intake;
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
        if (got != TReadResult::Line || !client.Connected()) continue;
        const std::string reason = intake.Take(line, false);
        if (!reason.empty()) {
            client.Drop(reason);
            intake.Reset();
        }
    }
    intake.Reset();
}

void StartClientThread() {
    if (ClientThread) {
        ClientThread->Terminate();
        ClientThread->WaitFor();
    }
    ClientThread = std::make_unique<TClientThread>();
    ClientThread->Start();
}
