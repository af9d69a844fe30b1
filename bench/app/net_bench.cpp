// net_bench [lines]: move lines (10,000) through the shell's own loopback
// host and client and back. Each round trip: the client writes a move line,
// the host's connection thread hands it over, the main thread (as the game
// loop) takes it and sends the answer through the senders' sink to the
// joining side, whose reader hands it to the main thread's parser and into
// the hand-over, where the loop takes it again. Prints
// "net_bench: <lines>/s, <us> us median round trip" (lines counted both ways).
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/net/clientthread.h"
#include "app/net/nethandover.h"
#include "app/net/netgame.h"
#include "app/net/netsend.h"
#include "platform/base/messages.h"
#include "platform/net/tcpclient.h"
#include "platform/net/tcpserver.h"

namespace {

// The loop's pass: events, then the hand-over; True when it held Event.
bool TakeEvent(int event) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ProcessSentMessages();
    std::lock_guard<TCriticalSection> lock(*GameLock);
    if (NetEvent != event) return false;
    ResetNetEvent();
    return true;
}

bool Await(int event) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!TakeEvent(event))
        if (std::chrono::steady_clock::now() > end) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    QCoreApplication app(argc, argv);
    CreateGameLock();
    ResetNetEvent();
    const HWND window = CreateMessageWindow([](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == MsgNetLinePending) ParseNetLine();
        return 0;
    });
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
