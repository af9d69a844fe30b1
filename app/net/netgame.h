// Network play's connections: the TCP server of the hosting side and the TCP
// client of the joining side, their connection events, the host's reading
// (ServerExecute) and the joining side's parsing (ParseNetLine, on the main
// thread, of what TClientThread left in Received).
//
// Both sides report to the window given to InstallNetworkPlay (the main
// window) with MsgNetConnectionState: 1 connected, 0 disconnected. The host's
// connection thread sends it (and waits) on connect and posts it on
// disconnect; the client sends it inside ConnectClient and posts it when the
// connection ends, whoever ended it (DisconnectClient and StopClientThread
// included, so a handler that disconnects on 0 sees one more 0).
//
// Kept as the wire format has it: "&" and "%" inside a received PGN become
// line breaks (the encoding has no escape, and both sides must read each
// other); the clock's hours wrap at 24 h; code 13 is acted on only by the
// joining side. Everything else the peer sends is checked (netline.h): a bad
// line is dropped with a log line and the connection goes on.
#pragma once

#include <string>

#include "platform/base/messages.h"

class TTcpServer;
class TTcpClient;

// The joining side's line buffer, under GameLock: the reader thread fills
// it, ParseNetLine takes it.
struct TReceived {
    bool Pending = false;
    std::string Line;
};
extern TReceived Received;

// The line sink of the senders, the shell's hooks (IsHosting, StopServer,
// ClientConnected, DisconnectClient) and the window the connections report
// to; Port is the NetPort setting, for both the server and the client.
void InstallNetworkPlay(HWND window, int port);
// Stops both sides (StopClientThread, StopServer) and takes the sink and the
// window away.
void UninstallNetworkPlay();

// The two components (tests read the server's Port()).
TTcpServer& Server();
TTcpClient& Client();

// ---- Hosting ----
// The server listens on all IPv4 addresses on the port; raises TNetError
// (with the reason) when it cannot.
void StartServer();
// Inactive, the connection closed; its thread is waited for with
// TThread::WaitFor, so call it from the main thread.
void StopServer();
bool ServerActive();
// The game name announced again when the opponent leaves (edNTNick's text
// when hosting started); read by the connection thread.
void SetHostedGameName(const std::string& name);

// ---- Joining ----
// Connects to Host on the port within 5 s; raises TNetError with the reason.
// On success the connection event has run (MsgNetConnectionState 1).
void ConnectClient(const std::string& host);
bool ClientConnected();
// Ends the connection; MsgNetConnectionState 0 is posted when it was open.
void DisconnectClient();
// ClientThread := a new reader on the client, started (clientthread.h has
// StopClientThread).
void StartClientThread();

// ---- The connection events (run by the components) ----
void ServerConnect();
void ServerDisconnect();
void ServerException(const std::string& what);
// One pass of the host's connection thread: a line within 1000 ms, then,
// once the game loop has taken the last event, its hand-over.
class TTcpSocket;
void ServerExecute(TTcpSocket& connection);
void ClientConnectedEvent();
void ClientDisconnectedEvent();

// MsgNetLinePending on the main thread: hands the pending line over when
// the game loop has taken the last event; else it stays pending.
void ParseNetLine();
