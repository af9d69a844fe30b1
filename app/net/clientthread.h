// The network client's reader thread (network play makes it while this
// machine has joined a game) and its stop. The thread may be blocked sending
// MsgNetLinePending to the main window, so it is waited for with
// TThread::WaitFor, which answers that meanwhile; a plain join would hang.
#pragma once

#include <memory>

#include "platform/base/thread.h"

// The joining side's reader: a line from the client (5 s at most per try)
// into Received under GameLock, then MsgNetLinePending sent to the main
// window until the line has been taken or the thread is told to stop. It
// never holds GameLock while it sends. Not freed on its end: the owner
// frees it.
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
