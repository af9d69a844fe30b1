/*
 * Holds the reader thread and ends it before the connection it reads from is closed.
 */
#include "app/net/clientthread.h"

#include "app/shellhooks.h"

std::unique_ptr<TThread> ClientThread;

void StopClientThread() {
    if (ClientThread) {
        if (!ClientThread->Terminated()) ClientThread->Terminate();
        ClientThread->WaitFor();
        ClientThread.reset();
    }
    if (ShellHooks().DisconnectClient) ShellHooks().DisconnectClient();
}
