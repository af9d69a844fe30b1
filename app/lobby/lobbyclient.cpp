/*
 * Talks to the lobby service over HTTP, one thread per request. The Lobby...Request functions
 * build the query, and TDBThread fetches it and stores the reply under LobbyLock. RunLobbyRequest
 * wraps such a thread for callers that want to wait, and AddLobbyEntry, DeleteLobbyEntry and
 * LogLobbyError go through it. The id that an announcement leaves in LobbyUID is what a later
 * removal sends.
 */
#include "app/lobby/lobbyclient.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>

#include "app/registrysettings.h"
#include "app/shelllog.h"
#include "engine3d/core/geometry.h"
#include "platform/base/pascal.h"
#include "platform/net/formencode.h"
#include "platform/net/httpget.h"
#include "platform/net/icmp.h"

std::string LobbyUID;
int LobbyTimeoutMs = 0;

namespace {
std::string lobbyURL;

const std::string GameAndVersion = std::string("&lang=e&game=Quendal&version=") + SettingsVersion;
}  // namespace

TCriticalSection& LobbyLock() {
    // A function-local static is built at the first call, so the lock is usable even from code
    // that runs during static initialisation.
    static TCriticalSection lock;
    return lock;
}

std::string LobbyURL() {
    // The copy is made under the lock, so the caller can use it without holding the lock.
    std::lock_guard guard(LobbyLock());
    return lobbyURL;
}

void SetLobbyURL(const std::string& url) {
    std::lock_guard guard(LobbyLock());
    // Trimming makes an address of blanks count as not set up.
    lobbyURL = Trim(url);
}

bool LobbyIsSetUp() {
    return !LobbyURL().empty();
}

std::string CurrentLobbyUID() {
    std::lock_guard guard(LobbyLock());
    return LobbyUID;
}

std::string LobbyListRequest() {
    return "queryusr.php?game=Quendal";
}

std::string LobbyAnnounceRequest(const std::string& name) {
    return "addusr.php?nick=" + EncodeQueryValue(name) + GameAndVersion;
}

std::string LobbyRemoveRequest(const std::string& uid) {
    return "delusr.php?UID=" + EncodeQueryValue(uid);
}

std::string LobbyLogRequest(const std::string& text) {
    return "logerr.php?error=" + EncodeQueryValue(text) + GameAndVersion;
}

void TWorkThread::StopWork() {
    std::lock_guard guard(LobbyLock());
    Stopped = true;
}

bool TWorkThread::IsStopped() const {
    std::lock_guard guard(LobbyLock());
    return Stopped;
}

TDBThread::TDBThread(const std::string& pathAndQuery, HWND handle, WPARAM serial)
    : TWorkThread(handle, serial),
      BaseAddress(LobbyURL()),
      URL(pathAndQuery),
      TimeoutMs(LobbyTimeoutMs) {}

TDBThread::~TDBThread() {
    // The thread must end here, before the derived members go: Execute still uses URL, BaseAddress
    // and Result_.
    Terminate();
    WaitFor();
}

std::string TDBThread::Result() const {
    std::lock_guard guard(LobbyLock());
    return Result_;
}

void TDBThread::Execute() {
    try {
        auto http = std::make_unique<THttpClient>();
        http->BaseAddress = BaseAddress;
        if (TimeoutMs > 0) {
            http->TimeoutMs = TimeoutMs;
            // Connecting may not take longer than the whole request is allowed to.
            http->ConnectTimeoutMs = std::min(http->ConnectTimeoutMs, TimeoutMs);
        }
        const THttpReply reply = http->Get(URL);
        if (reply.Ok) {
            std::lock_guard guard(LobbyLock());
            Result_ = reply.Body;
        } else if (!reply.NotSetUp) {
            ShellLog("lobby: " + http->AddressOf(URL) + ": " + reply.Error);
        }
    } catch (const std::exception& e) {
        ShellLog(std::string("lobby: ") + e.what());
    }
    // Posted after a failure too, so that the receiver does not wait for ever; Result_ is stored
    // before this.
    if (Handle) PostMessage(Handle, MsgSearchDone, Serial, 0);
}

std::string RunLobbyRequest(const std::string& pathAndQuery) {
    if (!LobbyIsSetUp()) return "";
    // No handle, so no message is posted: this function waits for the thread itself.
    TDBThread thread(pathAndQuery, nullptr);
    thread.Start();
    // The GUI thread waits in slices of 10 ms and handles events in between, so other handlers can
    // run before this call returns.
    if (QCoreApplication::instance() && IsGuiThread()) {
        // Bounded by the client's time-outs; the window goes on meanwhile.
        while (!thread.WaitFor(std::chrono::milliseconds(10))) QCoreApplication::processEvents();
    } else {
        thread.WaitFor();
    }
    return thread.Result();
}

std::string AddLobbyEntry(const std::string& name) {
    if (!LobbyIsSetUp()) {
        std::lock_guard guard(LobbyLock());
        LobbyUID.clear();
        return "";
    }
    // Must run before LobbyLock is taken: the request thread needs the lock to store its reply,
    // and waiting for it with the lock held would never end.
    const std::string reply = RunLobbyRequest(LobbyAnnounceRequest(name));
    TStringArray fields;
    std::lock_guard guard(LobbyLock());
    if (SplitString(reply, "|", fields) < 2) {
        LobbyUID.clear();
        return "";
    }
    // Field 0 is the address and field 1 the id: "pc1|42" sets LobbyUID to "42". It is stored
    // before the address check, which may return early.
    LobbyUID = Trim(fields[1]);
    const std::string address = Trim(fields[0]);
    if (!IsSafePingTarget(address)) {
        ShellLog("lobby: the announce reply's address is no host name");
        return "";
    }
    return address;
}

void DeleteLobbyEntry() {
    if (!LobbyIsSetUp()) return;
    RunLobbyRequest(LobbyRemoveRequest(CurrentLobbyUID()));
}

void LogLobbyError(const std::string& text) {
    if (!LobbyIsSetUp()) return;
    RunLobbyRequest(LobbyLogRequest(text));
}
