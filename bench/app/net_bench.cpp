// net_bench [lines]: move lines (10,000) through the shell's own loopback
// host and client and back. Each round trip: the client writes a move line,
// the host's connection thread queues it, the main thread (as the game loop)
// takes it and sends the answer through the senders' sink to the joining
// side, whose reader queues it, where the loop takes it again. Prints
// "net_bench: <lines>/s, <us> us median round trip" (lines counted both ways).
//
// net_bench --game [seconds]: the real main window (offscreen, 2D view) hosts
// a game against a hostile peer on loopback (White; the program plays
// Black), the game loop's passes timed in each act: a legal move right after
// an illegal one (from its send to the end of the pass that played it), 20
// new games, a chat flood of Seconds (5) with the peer coming back whenever
// it is cut off (the passes, the resident memory's growth, and how soon
// after the flood's end a legal move of the peer is played), and a peer that
// stops reading while the program sends chat lines (the passes, and how
// soon it is cut off). The 2D view's one-second pause after a move is taken
// out by a clock that runs ahead, so that the figures are the network's.
#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/dmodul.h"
#include "app/mainwindow.h"
#include "app/net/clientthread.h"
#include "app/net/nethandover.h"
#include "app/net/netgame.h"
#include "app/net/netline.h"
#include "app/net/netsend.h"
#include "app/services.h"
#include "app/shellhooks.h"
#include "app/widgets.h"
#include "chess/notation/notation.h"
#include "chess/notation/notationtree.h"
#include "game/clock.h"
#include "platform/base/messages.h"
#include "platform/d3d9/d3d9.h"
#include "platform/net/tcpclient.h"
#include "platform/net/tcpserver.h"

namespace {

// The loop's pass: events, then the next queued line; True when it held
// Event.
bool TakeEvent(int event) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ProcessSentMessages();
    std::lock_guard<TCriticalSection> lock(*GameLock);
    TNetLine line;
    if (!TakeNetLine(line)) return false;
    HandOverNetLine(line);
    const bool held = NetEvent == event;
    ResetNetEvent();
    return held;
}

bool Await(int event) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!TakeEvent(event))
        if (std::chrono::steady_clock::now() > end) return false;
    return true;
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Runs ahead one second a reading: the 2D view's pause after a move ends at once.
class TRunningAheadClock : public game::Clock {
public:
    std::int64_t SteadyMilliseconds() override {
        ahead_ += 1000;
        return game::SystemClock().SteadyMilliseconds() + ahead_;
    }
    TDateTime TimeOfDay() override { return game::SystemClock().TimeOfDay(); }

private:
    std::int64_t ahead_ = 0;
};

// The hostile peer's connection: a plain socket; what comes is read by a
// thread of its own unless it stalls.
class TPeerLine {
public:
    TPeerLine(int port, bool reading, int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (reading && connected_) reader_ = std::thread([this] { Read(); });
    }
    ~TPeerLine() {
        ::shutdown(fd_, SHUT_RDWR);
        if (reader_.joinable()) reader_.join();
        ::close(fd_);
    }
    bool Connected() const { return connected_; }
    bool Send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += std::size_t(n);
        }
        return true;
    }
    bool Got(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& line : lines_)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }
    bool Closed() const { return closed_; }

private:
    void Read() {
        std::string pending;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            pending.append(buffer, std::size_t(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        closed_ = true;
    }

    int fd_ = -1;
    bool connected_ = false;
    std::atomic<bool> closed_{false};
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

int Plies(TFMain& w) {
    int n = 0;
    const TVariante* line = w.Notation().RootLine();
    for (const TBaum* node = line ? line->first : nullptr; node; node = node->next) ++n;
    return n;
}

// The passes of one act: their longest and their 99th percentile.
struct TPasses {
    std::vector<double> Ms;
    void Add(Clock::duration d) { Ms.push_back(::Ms(d)); }
    double Longest() const { return Ms.empty() ? 0 : *std::max_element(Ms.begin(), Ms.end()); }
    double P99() const {
        if (Ms.empty()) return 0;
        std::vector<double> s = Ms;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, s.size() * 99 / 100)];
    }
};

// Passes until Done holds (at most Most); each timed into Passes.
bool RunUntil(TFMain& w, TPasses& passes, const std::function<bool()>& done,
              Clock::duration most = std::chrono::seconds(20)) {
    const auto end = Clock::now() + most;
    while (!done()) {
        if (Clock::now() > end) return false;
        const auto t0 = Clock::now();
        w.GameLoopPass();
        passes.Add(Clock::now() - t0);
    }
    return true;
}

int GameBench(int argc, char** argv, double floodSeconds) {
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", (folder.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (folder.path() + "/data").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TScriptedServices services;
    services.Install();
    D3D9InstallDirectXVersionProvider();
    StartupSeams().ProgramFolder = folder.path().toStdString();
    auto window = std::make_unique<TFMain>();
    DModul = new TDModul(&app);
    window->show();
    const auto started = Clock::now() + std::chrono::seconds(20);
    while (!window->TStart.isActive() && Clock::now() < started)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!window->TStart.isActive()) {
        std::fprintf(stderr, "net_bench: the start-up did not finish\n");
        return 1;
    }
    window->TStart.stop();
    QuitFlag = false;
    TRunningAheadClock ahead;
    game::SetGameClock(&ahead);
    ShellHooks().AddChatLine = [](const std::string&, TColor) {};
    window->lbNetworkgame->SetColor(0x000000);  // the program plays Black
    InstallNetworkPlay(MainWindowHandle, 0);
    StartServer();
    const int port = Server().Port();
    auto fail = [](const char* what) {
        std::fprintf(stderr, "net_bench: %s\n", what);
        return 1;
    };
    TPasses idle;

    // A legal move right behind an illegal one.
    auto peer = std::make_unique<TPeerLine>(port, true);
    if (!RunUntil(*window, idle, [&] { return peer->Got("$10"); })) return fail("no colour");
    peer->Send("21,51,0,0,0,0\r\n35,55,0,0,0,1\r\n");
    const auto sent = Clock::now();
    TPasses afterIllegal;
    if (!RunUntil(*window, afterIllegal, [&] { return Plies(*window) == 1; }))
        return fail("the legal move was not played");
    const double legalMs = Ms(Clock::now() - sent);

    // Twenty new games.
    std::string games;
    for (int i = 0; i < 20; ++i) games += "$11\r\n";
    peer->Send(games);
    TPasses newGames;
    RunUntil(*window, newGames, [&] { return Plies(*window) == 0; });
    RunUntil(*window, newGames, [] { return false; }, std::chrono::milliseconds(200));

    // A game state of 80,000 comments: taken (a legal game), then one that
    // the loader refuses at its last move.
    std::string comments;
    for (int i = 0; i < 80000; ++i) comments += "{c} ";
    const std::string fields = "|0|1|0|0|0|0|0|0\r\n";
    TPasses bigState, badState;
    peer->Send("$14[Event \"?\"]&%&%1.e4 " + comments + "*&%" + fields);
    RunUntil(*window, bigState, [&] { return Plies(*window) == 1; });
    peer->Send("$14[Event \"?\"]&%&%1.e4 " + comments + "e5 2.Ke3 *&%" + fields);
    RunUntil(*window, badState, [] { return false; }, std::chrono::milliseconds(3000));
    peer->Send("$11\r\n");
    RunUntil(*window, idle, [&] { return Plies(*window) == 0; });

    // A chat flood; the peer comes back whenever it is cut off.
    const long residentBefore = ResidentBytes();
    std::atomic<bool> flooding{true};
    std::atomic<long> floodBytes{0};
    std::atomic<int> floodConnections{0};
    peer.reset();
    std::thread flooder([&] {
        std::string chunk;
        for (int i = 0; i < 64; ++i) chunk += "$12flood\r\n";
        while (flooding) {
            TPeerLine line(port, false);
            ++floodConnections;
            while (flooding && line.Send(chunk)) floodBytes += long(chunk.size());
        }
    });
    TPasses flood;
    const auto floodEnd = Clock::now() + std::chrono::duration<double>(floodSeconds);
    RunUntil(*window, flood, [&] { return Clock::now() >= floodEnd; },
             std::chrono::seconds(int(floodSeconds) + 5));
    flooding = false;
    flooder.join();
    const auto flooded = Clock::now();
    TPasses afterFlood;
    // The host serves one peer: the flood's last connection goes first.
    RunUntil(*window, afterFlood, [] { return !Server().Serving(); });
    peer = std::make_unique<TPeerLine>(port, true);
    if (!RunUntil(*window, afterFlood, [&] { return peer->Got("$10"); }))
        return fail("no colour after the flood");
    peer->Send("35,55,0,0,0,1\r\n");
    if (!RunUntil(*window, afterFlood, [&] { return Plies(*window) == 1; }))
        return fail("no move after the flood");
    const double usableMs = Ms(Clock::now() - flooded);
    const double grownMb = double(ResidentBytes() - residentBefore) / (1 << 20);

    // A peer that stops reading while the program sends.
    peer.reset();
    TPasses wait;
    RunUntil(*window, wait, [] { return !Server().Serving(); });
    auto stalled = std::make_unique<TPeerLine>(port, false, 4096);
    RunUntil(*window, wait, [] { return Server().FirstConnection() != nullptr; });
    const std::string big = std::string(2000, 'z');
    TPasses stall;
    const auto stallStart = Clock::now();
    const bool cut = RunUntil(*window, stall, [&] {
        if (!Server().FirstConnection()) return true;
        for (int i = 0; i < 10; ++i) SendCommand(12, big);
        return false;
    });
    const double cutMs = Ms(Clock::now() - stallStart);

    std::printf(
        "net_bench: game: legal move after an illegal one played in %.1f ms (passes max %.1f "
        "ms); 20 new games: passes max %.1f ms; a game of 80,000 comments: passes max %.1f ms "
        "taken, %.1f ms refused; %.0f s chat flood (%.1f MB, %d connections): "
        "passes max %.1f ms, p99 %.1f ms, a move played %.0f ms after its end, resident memory "
        "%+.1f MB; stalled peer: passes max %.1f ms, p99 %.1f ms, %s after %.0f ms\n",
        legalMs, afterIllegal.Longest(), newGames.Longest(), bigState.Longest(),
        badState.Longest(), floodSeconds,
        double(floodBytes) / (1 << 20), floodConnections.load(), flood.Longest(), flood.P99(),
        usableMs, grownMb, stall.Longest(), stall.P99(), cut ? "cut off" : "NOT cut off", cutMs);
    stalled.reset();
    UninstallNetworkPlay();
    game::SetGameClock(nullptr);
    QuitFlag = true;
    window.reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--game") == 0)
        return GameBench(argc, argv, argc > 2 ? std::max(1.0, std::atof(argv[2])) : 5.0);
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    QCoreApplication app(argc, argv);
    CreateGameLock();
    ResetNetEvent();
    const HWND window = CreateMessageWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    InstallNetworkPlay(window, 0);
    try {
        StartServer();
        InstallNetworkPlay(window, Server().Port());
        ConnectClient("127.0.0.1");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "net_bench: %s\n", e.what());
        return 1;
    }
    StartClientThread();
    while (!Server().FirstConnection()) TakeEvent(NetEventNone);

    const int rounds = (lines + 1) / 2;
    std::vector<double> trips;
    trips.reserve(std::size_t(rounds));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const int seconds = i % 60;
        if (!Client().WriteLine("35,55,0,0,0," + std::to_string(seconds)) || !Await(NetEventMove) ||
            !SendNetLine("85,65,0,0,0," + std::to_string(seconds)) || !Await(NetEventMove)) {
            std::fprintf(stderr, "net_bench: round trip %d failed\n", i);
            return 1;
        }
        trips.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(trips.begin(), trips.end());
    std::printf("net_bench: %.0f/s, %.0f us median round trip\n", 2.0 * rounds / total,
                trips[trips.size() / 2]);
    UninstallNetworkPlay();
    DestroyMessageWindow(window);
    FreeGameLock();
    return 0;
}
