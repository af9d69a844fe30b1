// What network play, chat and the lobby put in: the chat window, the TCP
// server and client, and the connection to a host chosen in the lobby (the
// lobby's log and entry are the lobby client's). Until they do (and in tests
// that leave them out), each one only logs (or answers No, or does nothing),
// and the rest of the shell calls them as if they were there.
#pragma once

#include <functional>
#include <string>

#include "platform/base/pascal.h"

struct TShellHooks {
    // Shows the chat window and adds the line in the colour (AddChatLine).
    std::function<void(const std::string& text, TColor colour)> AddChatLine;
    // The lobby service's error log (LogLobbyError).
    std::function<void(const std::string& text)> LogLobbyError;
    // The TCP server is active.
    std::function<bool()> IsHosting;
    // Makes the TCP server inactive. Its connection threads may be blocked
    // sending to the main window: they are waited for with TThread::WaitFor.
    std::function<void()> StopServer;
    // Removes the hosted game from the lobby (DeleteLobbyEntry).
    std::function<void()> DeleteLobbyEntry;
    // The lobby window closed with a chosen host (LobbyConnectRequest):
    // network play connects to it.
    std::function<void(const std::string& host)> LobbyConnectRequest;
    // The TCP client is connected; Disconnect ends its connection.
    std::function<bool()> ClientConnected;
    std::function<void()> DisconnectClient;
    // Shows the chat window (the keys C, N and F6).
    std::function<void()> ShowChatWindow;
};

TShellHooks& ShellHooks();
// The log-only defaults again.
void ResetShellHooks();
