// The lobby web service's client: the paths and keys of its four requests
// (list, announce, remove, log), the request thread that makes one of them,
// and the three synchronous requests of network play and the game loop.
//
// The service's base address is the LobbyURL setting; while it is empty the
// service is not set up and nothing is sent. Every value in a query goes
// through EncodeQueryValue (apostrophes to blanks, then form encoding).
//
// The threads report only through posted window messages and through fields
// read and written under LobbyLock.
#pragma once

#include <string>

#include "platform/base/messages.h"
#include "platform/base/thread.h"

// Guards the lobby's shared state: LobbyURL, LobbyUID, the threads' Result
// and Stopped, and PingList. It exists before the first request.
TCriticalSection& LobbyLock();

// The service's base address ("" not set up); read at each request.
std::string LobbyURL();
void SetLobbyURL(const std::string& url);
bool LobbyIsSetUp();

// The id of this machine's announced game; under LobbyLock.
extern std::string LobbyUID;
std::string CurrentLobbyUID();

// The whole-request time-out in milliseconds (0: the HTTP client's); tests
// shorten it before any request runs.
extern int LobbyTimeoutMs;

// The path and query of each request.
std::string LobbyListRequest();
std::string LobbyAnnounceRequest(const std::string& name);
std::string LobbyRemoveRequest(const std::string& uid);
std::string LobbyLogRequest(const std::string& text);

// A lobby thread: reports to Handle (none when null), its messages carrying
// Serial; StopWork asks it to end at its next check.
class TWorkThread : public TThread {
public:
    TWorkThread(HWND handle, WPARAM serial) : TThread(true), Handle(handle), Serial(serial) {}
    const HWND Handle;
    const WPARAM Serial;
    // Stopped := True under LobbyLock.
    void StopWork();
    bool IsStopped() const;

private:
    bool Stopped = false;
};

// One GET of the service; the reply's text lands in Result (empty on any
// failure). With a Handle it posts MsgSearchDone (Serial, 0) when done. Created
// suspended; the base address is taken at creation.
class TDBThread : public TWorkThread {
public:
    TDBThread(const std::string& pathAndQuery, HWND handle, WPARAM serial = 0);
    ~TDBThread() override;
    // Under LobbyLock; empty until the reply has come.
    std::string Result() const;

protected:
    void Execute() override;

private:
    const std::string BaseAddress;
    const std::string URL;
    const int TimeoutMs;
    std::string Result_;
};

// Runs one request and waits for it: on the GUI thread the window keeps
// handling its events meanwhile. "" when not set up or on any failure.
std::string RunLobbyRequest(const std::string& pathAndQuery);

// Announces a game: the host's address as the service saw it, its id into
// LobbyUID. A reply of fewer than two "|" fields gives "" and clears
// LobbyUID; an address that is no host name gives "" but keeps the id, so
// that the game can still be removed. Nothing is sent while not set up.
std::string AddLobbyEntry(const std::string& name);
// Removes the announced game (LobbyUID, also when it is empty).
void DeleteLobbyEntry();
// Sends a text to the service's log.
void LogLobbyError(const std::string& text);
