// The network client's reader thread (network play makes it while this
// machine has joined a game) and its stop. The thread never waits for the
// main thread; it is waited for with TThread::WaitFor all the same, which
// answers any window message sent to the main thread meanwhile.
#pragma once

#include <memory>

#include "platform/base/thread.h"

// The joining side's reader: a line from the client (5 s at most per try,
// in slices so that a stop is seen at once), checked and queued for the game
// loop under GameLock (netline.h); a peer beyond the bounds of netlimits.h
// is disconnected. Not freed on its end: the owner frees it.
class TClientThread : public TThread {
public:
    TClientThread() : TThread(true) {}
    ~TClientThread() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override;  // netgame.cpp
};

extern std::unique_ptr<TThread> ClientThread;

// Unless it was told already, tells the thread to stop and waits for its
// end; frees it. Then the client disconnects, also when there was no thread.
void StopClientThread();
