// The lobby's host pings: PingList, parallel to the listed games, and the
// thread that pings each host in turn and reports every result to the lobby
// window (MsgHostPinged with the index, MsgPingsDone at the end).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/lobby/lobbyclient.h"
#include "platform/net/icmp.h"

struct TPingEntry {
    std::string Host;
    int Replies = 0;     // echo replies of the last ping, 0 when it failed
    std::string Status;  // the status text of a failed ping
};

// Written by the ping thread, read by the window; under LobbyLock.
extern std::vector<TPingEntry> PingList;

// Makes the ping thread's TICMP (the first way of pinging that works here);
// tests put a seam's sender and resolver in. May raise TICMPException.
using TPingFactory = std::function<std::unique_ptr<TICMP>()>;
TPingFactory& LobbyPingFactory();
void ResetLobbyPingFactory();

class TPingThread : public TWorkThread {
public:
    // Creates the ping with a time-out of 1500 ms; TICMPException when no
    // way of pinging works. Created suspended. Posts MsgHostPinged (index,
    // Serial) and MsgPingsDone (Serial, 0).
    explicit TPingThread(HWND handle, WPARAM serial = 0);
    ~TPingThread() override;

protected:
    void Execute() override;

private:
    std::unique_ptr<TICMP> ICMP;
};
