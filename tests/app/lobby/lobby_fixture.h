// The lobby's tests: an application for the window, a stub service per test,
// and the ping seam (a host that answers, one that stalls for the whole
// time-out, names that do not resolve), so that no ping leaves the machine.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/lobby/lobbyclient.h"
#include "app/lobby/lobbyping.h"
#include "app/lobby/lobbywindow.h"
#include "app/widgets.h"
#include "platform/base/gui/messagebox.h"
#include "platform/net/icmp.h"
#include "tests/tools/stubhttp.h"

inline void EnsureLobbyApplication() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "lobby_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Handles events until done() holds or ms pass; done()'s last answer.
inline bool Pump(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// What the seam's senders saw, shared with the test.
struct TPingLog {
    std::atomic<int> Threads{0};  // pings made, one per ping thread
    std::atomic<int> Echoes{0};
    std::atomic<int> LastTimeoutMs{0};
};

// Answers after DelayMs, or with StallForTimeOut stays silent for the whole
// time-out as a host that does not answer.
constexpr int StallForTimeOut = -1;
class SeamSender : public TPingSender {
public:
    SeamSender(TPingLog* log, int delayMs) : Log(log), DelayMs(delayMs) {}
    std::string Method() const override { return "seam"; }
    TPingOutcome Echo(std::uint32_t, const std::vector<std::uint8_t>&, int, int,
                      int timeoutMs) override {
        ++Log->Echoes;
        Log->LastTimeoutMs = timeoutMs;
        TPingOutcome out;
        if (DelayMs == StallForTimeOut) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return out;  // 11010, no reply
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
        out.Replies = 1;
        out.Status = 0;
        return out;
    }
    TPingLog* Log;
    int DelayMs;
};

// Resolves no name at all: only dotted addresses can be pinged.
class NoNames : public THostResolver {
public:
    bool Lookup(const std::string&, std::uint32_t&, std::string&, int& error) override {
        error = 11001;
        return false;
    }
};

inline void UsePingSeam(TPingLog* log, int delayMs = 0) {
    LobbyPingFactory() = [log, delayMs] {
        ++log->Threads;
        return std::make_unique<TICMP>(std::make_unique<SeamSender>(log, delayMs),
                                       std::make_unique<NoNames>());
    };
}

// A clean lobby for each test: not set up, the system's ping, no choice.
class LobbyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureLobbyApplication(); }
    void SetUp() override { Reset(); }
    void TearDown() override {
        window.reset();
        Reset();
    }
    static void Reset() {
        SetLobbyURL("");
        LobbyTimeoutMs = 0;
        ResetLobbyPingFactory();
        SetMessageBoxHandler(nullptr);
        LobbyChosenHost.clear();
        std::lock_guard guard(LobbyLock());
        LobbyUID.clear();
    }

public:
    // A window that lists the stub's reply; shown and waited for.
    void ShowWith(StubHttp& stub) {
        SetLobbyURL(stub.BaseAddress());
        window = std::make_unique<TFQuery>();
        window->show();
        ASSERT_TRUE(Pump([this] { return !window->HTTPThread; }));
    }
    std::string Cell(int column, int row) const {
        const QTableWidgetItem* item = window->gActiveUser->item(row, column);
        return item ? item->text().toStdString() : "";
    }

    TPingLog pings;  // outlives the window and its ping thread
    std::unique_ptr<TFQuery> window;
};

// The stub's reply to the list request.
inline std::pair<std::string, std::string> ListReply(const std::string& body) {
    return {"/queryusr.php", "200:" + body};
}
