// The user's side of network play: the host and join buttons of the options
// panel, connecting to a host (typed or chosen in the lobby), and what the
// main window does when a connection comes or goes.
#include <QComboBox>
#include <QLineEdit>

#include <exception>

#include "app/net/clientthread.h"
#include "app/lobby/lobbyclient.h"
#include "app/lobby/lobbywindow.h"
#include "app/mainwindow.h"
#include "app/net/netgame.h"
#include "app/net/netsend.h"
#include "app/services.h"
#include "app/shellhooks.h"
#include "app/shelllog.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/player.h"
#include "engine3d/core/system.h"
#include "platform/net/tcpclient.h"
#include "platform/net/tcpserver.h"
#include "game/figure_lookup.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/state.h"

namespace {

constexpr TColor White = 0xFFFFFF;
constexpr const char* NotStarted = "Not started";
constexpr const char* Waiting = "Waiting for connection...";

void ButtonSound() {
    game::PlayGameSound(game::ButtonSound, true, false);
}

void ConnectionMessage(const std::string& text) {
    game::ShowCenterMessage(text, 20, 30, White, 0, 0, nullptr);
}

// The firewall hint names the port actually used.
std::string FirewallHint(int port) {
    return "If you are behind a firewall, please make sure that port " + std::to_string(port) +
           " TCP is given free in the firewall configuration.";
}

// Any answer other than No counts as consent to end the game.
bool EndActiveGame() {
    return AskQuestion("End active game?", "Quit active networkgame?") != TAnswer::No;
}

// The choice is cleared before the window closes, so a LobbyConnectRequest that follows finds no
// host and connects nowhere.
void CloseLobbyWindow() {
    LobbyChosenHost.clear();
    if (FQuery && FQuery->isVisible()) FQuery->close();
}

}  // namespace

void TFMain::ConnectNetworkPlay() {
    QObject::connect(btNTStart, &QAbstractButton::clicked, this, [this] { btNTStartClick(); });
    QObject::connect(btNTConnect, &QAbstractButton::clicked, this, [this] { btNTConnectClick(); });
    SetMessageHandler(MsgNetConnectionState,
                      [this](WPARAM state, LPARAM) { ConnectionStateChanged(state); });
    SetMessageHandler(MsgPingsDone, [this](WPARAM, LPARAM) { LobbyConnectRequest(); });
    // The hook captures no window and looks up MainForm at each call, so it does nothing while
    // there is no main window. The member LobbyConnectRequest goes through this hook to reach
    // ConnectToHost.
    ShellHooks().LobbyConnectRequest = [](const std::string& host) {
        if (MainForm) MainForm->ConnectToHost(host);
    };
}

void TFMain::ShowNetStatus(const std::string& text) {
    NetStatusText = text;
    lbNetworkgame->SetCaption(NetStatusText);
}

// Runs after the button has changed, so Down() is the state the user wants: down opens a hosted
// game, up ends it. btNTConnectClick also calls it, after releasing the button itself.
void TFMain::btNTStartClick() {
    ButtonSound();
    if (btNTStart->Down()) {
        if (btNTConnect->Down()) {
            CloseLobbyWindow();
            btNTConnect->SetDown(false);
        }
        if (game::NetworkGame) {
            ShowNotice("Please close the current network game first");
            SetScreenCursor(0);
            btNTStart->SetDown(false);
            ShellHooks().DeleteLobbyEntry();
            return;
        }
        // This program is either host or client: a client connection is ended before the server
        // starts, and ConnectToHost stops the server in turn.
        if (ClientConnected()) StopClientThread();
        ShowNetStatus(Waiting);
        SetNetworkMode(false);
        try {
            const std::string name = edNTNick->text().toStdString();
            SetHostedGameName(name);
            StartServer();
            std::string status = GetLocalIPs();
            const std::string reply = AddLobbyEntry(name);
            // The lobby's reply is added only when it differs from the local addresses, so the
            // same address is not shown twice.
            if (!reply.empty() && reply != status) status += "\r" + reply;
            NetStatusText = status;
            ShowNotice(
                "Your Networkgame has been created, you will be notified as soon as someone "
                "joins the game. " +
                FirewallHint(Server().Port()));
            // The argument is built as a new string before ShowNetStatus overwrites NetStatusText,
            // which it reads.
            ShowNetStatus(std::string(Waiting) + "\r" + NetStatusText);
            edNTNick->hide();
        } catch (const std::exception& e) {
            ShellLog(std::string("hosting: ") + e.what());
            // An exception may come after StartServer has succeeded, for instance from
            // AddLobbyEntry, so a running server is stopped again. The name field is hidden last
            // in the try block and therefore stays visible after a failure.
            if (ServerActive()) StopServer();
            btNTStart->SetDown(false);
        }
        return;
    }
    if (game::NetworkGame && !EndActiveGame()) {
        // The click has already released the button; a refusal presses it again so that it matches
        // the game still running.
        btNTStart->SetDown(true);
        SetScreenCursor(0);
        return;
    }
    ShellHooks().DeleteLobbyEntry();
    SetNetworkMode(false);
    ShowNetStatus(NotStarted);
    game::MoveAnimating = false;
    edNTNick->show();
    // Command 13 has to go out before StopServer, while there is still a connection to carry it.
    SendCommand(13, "");
    StopServer();
    SetScreenCursor(0);
}

void TFMain::btNTConnectClick() {
    ButtonSound();
    // Ends hosting first, by the same path as a click on the host button. The user may refuse
    // there, which leaves the host button down and the game running.
    if (btNTStart->Down()) {
        btNTStart->SetDown(false);
        btNTStartClick();
    }
    // With a connection open, a click that releases the button takes the disconnect branch of
    // ConnectToHost, which does not read the host. Without one, the button opens or closes the
    // lobby window, and the host comes later through LobbyConnectRequest.
    if (ClientConnected())
        ConnectToHost("");
    else if (!btNTConnect->Down())
        CloseLobbyWindow();
    else if (FQuery) {
        FQuery->show();
        FQuery->raise();
    }
}

// The button state picks the direction: down connects to host, up disconnects. Each return resets
// the cursor set here, and each refused or failed attempt to connect releases the button so that
// it does not show a connection that is not there.
void TFMain::ConnectToHost(const std::string& host) {
    SetScreenCursor(3);
    if (btNTConnect->Down()) {
        if (game::NetworkGame) {
            ShowNotice("Please close the current network game first");
            SetScreenCursor(0);
            btNTConnect->SetDown(false);
            return;
        }
        if (host.empty()) {
            ShowNotice("Please enter host adress");
            SetScreenCursor(0);
            btNTConnect->SetDown(false);
            return;
        }
        if (btNTStart->Down()) {
            if (game::NetworkGame && !EndActiveGame()) {
                SetScreenCursor(0);
                return;
            }
            btNTStart->SetDown(false);
            ShellHooks().DeleteLobbyEntry();
        }
        if (ServerActive()) StopServer();
        ShowNetStatus(Waiting);
        SetNetworkMode(false);
        try {
            ConnectClient(host);
        } catch (const std::exception& e) {
            ShellHooks().LogLobbyError(e.what());
            ShowNetStatus(NotStarted);
            btNTConnect->SetDown(false);
            SetScreenCursor(0);
            ShowNotice("Connection could not be established. " + FirewallHint(Client().Port));
        }
        // ClientConnected() decides, not the absence of an exception, so a connect that returns
        // without a connection also ends in the else branch. On success the status keeps the
        // waiting text until ConnectionStateChanged reports state 1.
        if (ClientConnected()) {
            ShellHooks().LogLobbyError("Verbindung hergestellt");
            StartClientThread();
        } else {
            ShowNetStatus(NotStarted);
            btNTConnect->SetDown(false);
            SetScreenCursor(0);
        }
    } else {
        if (game::NetworkGame && !EndActiveGame()) {
            btNTConnect->SetDown(true);
            SetScreenCursor(0);
            return;
        }
        // The message appears only if there was a connection to end; the status, mode and button
        // are reset either way.
        if (ClientConnected()) {
            ConnectionMessage("Connection terminated");
            StopClientThread();
        }
        ShowNetStatus(NotStarted);
        SetNetworkMode(false);
        btNTConnect->SetDown(false);
        game::MoveAnimating = false;
    }
    SetScreenCursor(0);
}

// The choice is taken and cleared before it is used, so one choice leads to one attempt. An empty
// host means nothing was chosen, and the join button is released.
void TFMain::LobbyConnectRequest() {
    const std::string host = LobbyChosenHost;
    LobbyChosenHost.clear();
    if (!host.empty())
        ShellHooks().LobbyConnectRequest(host);
    else
        btNTConnect->SetDown(false);
}

// State 1 reports a new connection, any other value an ended one. On a new connection only the
// host sends the game state and then the colour; the joining side just updates its display and
// mode.
void TFMain::ConnectionStateChanged(WPARAM state) {
    if (state == 1) {
        RedrawBoard2D();
        ConnectionMessage("Connection established");
        ShowNetStatus("Connected");
        SetNetworkMode(true);
        if (ServerActive()) {
            SendGameState();
            game::TPlayerInfo& white = game::Players[0];
            game::TPlayerInfo& black = game::Players[1];
            // The label's colour is the side the host plays.
            const bool hostWhite = lbNetworkgame->Color() == White;
            // Exactly one of the two sides becomes remote, and its player list is disabled so that
            // the host cannot assign that side to someone else.
            white.IsRemote = !hostWhite;
            black.IsRemote = hostWhite;
            cbOptWhitePlayer->setEnabled(!white.IsRemote);
            cbOptBlackPlayer->setEnabled(!black.IsRemote);
            cbOptWhitePlayerChange();
            cbOptBlackPlayerChange();
            // The digit is told from the receiver's view: a host playing White sends 0, and 1
            // tells the joining side that its opponent plays Black.
            SendCommand(10, hostWhite ? "0" : "1");
            // Drags only on this machine's turn, as after a move.
            brett2D_->SetZiehenmoeglich(game::IsLocalHumanSide(GamePlayer().SideToMove));
        }
        game::MoveAnimating = false;
        SetScreenCursor(0);
        return;
    }
    // The host's report of an ended connection is posted, the next one's
    // sent: after a quick return it may come when the opponent is back.
    if (ServerActive() && Server().FirstConnection()) return;
    std::string status;
    // A host keeps its server and goes back to waiting, with its addresses shown again. A client
    // stops its thread and releases the join button.
    if (ServerActive()) {
        status = std::string(Waiting) + "\r" + GetLocalIPs();
    } else {
        StopClientThread();
        status = NotStarted;
        btNTConnect->SetDown(false);
    }
    // This side ended it (a peer beyond the bounds): the message says why.
    const std::string reason = TakeNetDisconnectReason();
    ConnectionMessage(reason.empty() ? "Connection terminated" : "Connection terminated: " + reason);
    game::ShowStatusLine("", White, 0, nullptr, false);
    ShowNetStatus(status);
    SetNetworkMode(false);
}
