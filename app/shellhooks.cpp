/*
 * Holds the one table of callbacks through which the shell reaches network play, chat and the
 * lobby, built on first use.
 */
#include "app/shellhooks.h"

#include "app/lobby/lobbyclient.h"
#include "app/shelllog.h"

namespace {
// Fills every slot, because calling an empty std::function throws; a new hook needs a default here
// as well.
TShellHooks MakeDefaults() {
    TShellHooks h;
    h.AddChatLine = [](const std::string& text, TColor) { ShellLog("chat: " + text); };
    h.LogLobbyError = [](const std::string& text) { LogLobbyError(text); };
    h.IsHosting = [] { return false; };
    h.StopServer = [] {};
    h.DeleteLobbyEntry = [] { DeleteLobbyEntry(); };
    h.LobbyConnectRequest = [](const std::string& host) {
        ShellLog("network play is not available: no connection to " + host);
    };
    h.ClientConnected = [] { return false; };
    h.DisconnectClient = [] {};
    h.ShowChatWindow = [] { ShellLog("the chat window is not available"); };
    return h;
}
}  // namespace

TShellHooks& ShellHooks() {
    static TShellHooks hooks = MakeDefaults();
    return hooks;
}

void ResetShellHooks() {
    // Assigns into the existing table, so references already handed out stay valid.
    ShellHooks() = MakeDefaults();
}
