/*
 * Pings the hosts in PingList one after another on a thread, writes each result back and posts its
 * index to the window. LobbyLock is held only to read or write an entry, not during a ping.
 */
#include "app/lobby/lobbyping.h"

#include <mutex>

std::vector<TPingEntry> PingList;

namespace {
TPingFactory DefaultFactory() {
    return [] { return std::make_unique<TICMP>(); };
}
}  // namespace

TPingFactory& LobbyPingFactory() {
    static TPingFactory factory = DefaultFactory();
    return factory;
}

void ResetLobbyPingFactory() {
    LobbyPingFactory() = DefaultFactory();
}

TPingThread::TPingThread(HWND handle, WPARAM serial)
    : TWorkThread(handle, serial), ICMP(LobbyPingFactory()()) {
    ICMP->Timeout = 1500;
}

TPingThread::~TPingThread() {
    // Ends the thread before ICMP, which Execute uses, is destroyed.
    Terminate();
    WaitFor();
}

void TPingThread::Execute() {
    for (std::size_t i = 0; !IsStopped(); ++i) {
        std::string host;
        {
            std::lock_guard guard(LobbyLock());
            if (i >= PingList.size()) break;
            host = PingList[i].Host;
        }
        ICMP->SetHost(host);
        const int replies = ICMP->Ping();
        {
            std::lock_guard guard(LobbyLock());
            // Checked again, since the list may have changed while the lock was free.
            if (i < PingList.size()) {
                PingList[i].Replies = replies;
                if (replies < 1) PingList[i].Status = ICMP->StatusText();
            }
        }
        // The index takes WPARAM here, so the serial travels in LPARAM.
        if (Handle && !IsStopped()) PostMessage(Handle, MsgHostPinged, i, LPARAM(Serial));
    }
    if (Handle && !IsStopped()) PostMessage(Handle, MsgPingsDone, Serial, 0);
}
