// TFQuery, the lobby window "Open games": asks the service for the open
// games, lists them in the grid gActiveUser, pings every listed host in the
// background, and on closing tells the main window (MsgPingsDone) to connect
// to the chosen address LobbyChosenHost (nothing when it is empty).
//
// The request and ping threads reach the window only through messages posted
// to its message window (MsgSearchDone, MsgHostPinged, MsgPingsDone), each
// carrying the serial of its thread, so that a late message of a thread
// already stopped is dropped.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/lobby/lobbyclient.h"
#include "app/lobby/lobbylist.h"
#include "app/lobby/lobbyping.h"

class QLabel;
class QLineEdit;
class QTableWidget;
class TButton3D;
class TCaptionPanel;

// The address chosen when the window closes ("" none); main thread only.
extern std::string LobbyChosenHost;

inline constexpr const char* LobbyNoGamesText = "No open games found";
inline constexpr const char* LobbyNotSetUpText =
    "No lobby service is set up: enter the host's address and press Connect.";

class TFQuery : public QWidget {
public:
    // notify: the window told when the lobby closes (the main window's).
    explicit TFQuery(HWND notify = nullptr, QWidget* parent = nullptr);
    ~TFQuery() override;
    TFQuery(const TFQuery&) = delete;
    TFQuery& operator=(const TFQuery&) = delete;

    // The window the threads report to.
    HWND Handle() const { return handle_; }
    HWND NotifyWindow = nullptr;

    // Starts the list request unless one runs.
    void UpdateUser();
    // The handlers of the threads' messages.
    void ListReceived(WPARAM serial);
    void HostPinged(WPARAM index, LPARAM serial);
    void PingsDone(WPARAM serial);
    void gActiveUserClick();
    void gActiveUserDblClick();
    void bConnectClick();
    // Stops, waits for and frees the request and the ping thread.
    void StopThreads();
    // The header row and one empty row.
    void ClearTable();
    void AddRow(const std::string& name, const std::string& address, const std::string& created);

    // The form's controls.
    TCaptionPanel* pNachricht = nullptr;
    TButton3D* bQuery = nullptr;
    QTableWidget* gActiveUser = nullptr;
    QLabel* lbStatus = nullptr;
    TButton3D* bConnect = nullptr;
    QLabel* LMDLabel19 = nullptr;
    QLineEdit* edIPAdresse = nullptr;

    std::unique_ptr<TDBThread> HTTPThread;
    std::unique_ptr<TPingThread> PingThread;
    // Parallel to the grid's rows 1.. and to PingList.
    std::vector<TUserData> Users;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void StartPings();
    void StopPingThread();
    void SetCell(int column, int row, const std::string& text);

    HWND handle_ = nullptr;
    WPARAM httpSerial_ = 0;
    WPARAM pingSerial_ = 0;
    WPARAM serials_ = 0;
    bool pingErrorShown_ = false;
};

// The window, created at start-up after the main window; null before.
extern TFQuery* FQuery;
