// The network client's reader thread (network play makes it while this
// machine has joined a game) and its stop. The thread may be blocked sending
// MsgNetLinePending to the main window, so it is waited for with
// TThread::WaitFor, which answers that meanwhile; a plain join would hang.
#pragma once

#include <memory>

#include "platform/base/thread.h"

extern std::unique_ptr<TThread> ClientThread;

// Unless it was told already, tells the thread to stop and waits for its
// end; frees it. Then the client disconnects, also when there was no thread.
void StopClientThread();
