// Network play's connections: the TCP server of the hosting side and the TCP
// client of the joining side, their connection events and their reading (the
// host's ServerExecute on the connection's thread, the joining side's
// TClientThread). Both check every line and queue it for the game loop
// (netline.h); neither ever waits for the loop or the main thread.
//
// Both sides report to the window given to InstallNetworkPlay (the main
// window) with MsgNetConnectionState: 1 connected, 0 disconnected. The host's
// connection thread sends it (and waits) on connect and posts it on
// disconnect; the client sends it inside ConnectClient and posts it when the
// connection ends, whoever ended it (DisconnectClient and StopClientThread
// included, so a handler that disconnects on 0 sees one more 0). The reports
// reach the window in the order they were made, sent or posted.
//
// Kept as the wire format has it: "&" and "%" inside a received PGN become
// line breaks (the encoding has no escape, and both sides must read each
// other); the clock's hours wrap at 24 h; code 13 is acted on only by the
// joining side. Everything else the peer sends is checked (netline.h): a bad
// line is dropped with a log line and the connection goes on. A peer beyond
// the bounds of netlimits.h (more than MaxChatLinesPerSecond chat lines in a
// second, a full inbound queue, an outgoing queue it does not read) is
// disconnected; the reason goes to the log and to the next
// TakeNetDisconnectReason.
#pragma once

#include <string>

#include "platform/base/messages.h"

class TTcpServer;
class TTcpClient;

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
class TTcpSocket;
void ServerConnect(TTcpSocket& connection);
// Reason: why this side ended the connection (empty: the peer did).
void ServerDisconnect(const std::string& reason);
void ServerException(const std::string& what);
// One pass of the host's connection thread: a line within 1000 ms, checked
// and queued for the game loop.
void ServerExecute(TTcpSocket& connection);
void ClientConnectedEvent();
void ClientDisconnectedEvent();

// Why this side ended the last connection (a peer beyond the bounds),
// once; empty when it ended otherwise.
std::string TakeNetDisconnectReason();

// The reasons for ending a connection that the readers give.
inline constexpr const char* NetReasonChatFlood = "the opponent sends too many chat lines";
inline constexpr const char* NetReasonQueueFull = "the opponent sends more than the game takes";
