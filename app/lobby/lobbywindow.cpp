/*
 * Runs the lobby window, from the list request to the chosen host. Showing it calls UpdateUser,
 * which starts a TDBThread; its message leads to ListReceived, which fills the grid, Users and
 * PingList together and then starts a TPingThread, whose messages fill the Ping column. Grid row
 * r, Users[r - 1] and PingList[r - 1] describe the same game, so they must be changed together.
 * Connect stores LobbyChosenHost and closes the window, and closing stops both threads before the
 * main window is told.
 */
#include "app/lobby/lobbywindow.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <exception>
#include <mutex>

#include "app/shelllog.h"
#include "app/widgets.h"
#include "platform/base/gui/messagebox.h"
#include "platform/base/pascal.h"

std::string LobbyChosenHost;
TFQuery* FQuery = nullptr;

namespace {
constexpr int RowHeight = 18;
// One width per column, in the order of Headers; together they take 340 of the grid's 360 pixels.
constexpr int ColumnWidths[] = {110, 80, 100, 50};
constexpr const char* Headers[] = {"Game", "created", " IP-Adress", "Ping"};
}  // namespace

TFQuery::TFQuery(HWND notify, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), NotifyWindow(notify) {
    setObjectName("FQuery");
    setWindowTitle("Open games");
    setFixedSize(376, 300);

    pNachricht = MakeControl<TCaptionPanel>(this, "pNachricht");
    pNachricht->SetColor(QColor(212, 208, 200));
    pNachricht->setGeometry(0, 0, width(), height());
    QWidget* p = pNachricht;

    gActiveUser = MakeControl<QTableWidget>(p, "gActiveUser");
    gActiveUser->setGeometry(8, 8, 360, 214);
    gActiveUser->horizontalHeader()->hide();
    gActiveUser->verticalHeader()->hide();
    gActiveUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    gActiveUser->setSelectionMode(QAbstractItemView::SingleSelection);
    gActiveUser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(gActiveUser, &QTableWidget::cellClicked, this,
                     [this](int, int) { gActiveUserClick(); });
    QObject::connect(gActiveUser, &QTableWidget::cellDoubleClicked, this,
                     [this](int, int) { gActiveUserDblClick(); });

    lbStatus = MakeControl<QLabel>(p, "lbStatus");
    lbStatus->setGeometry(16, 100, 344, 48);
    lbStatus->setAlignment(Qt::AlignCenter);
    lbStatus->setWordWrap(true);
    lbStatus->hide();

    bQuery = MakeControl<TButton3D>(p, "bQuery", "Update list");
    bQuery->setGeometry(8, 230, 110, 26);
    QObject::connect(bQuery, &QPushButton::clicked, this, [this] { UpdateUser(); });
    LMDLabel19 = MakeControl<QLabel>(p, "LMDLabel19");
    LMDLabel19->setText("IP");
    LMDLabel19->setGeometry(8, 266, 20, 24);
    edIPAdresse = MakeControl<QLineEdit>(p, "edIPAdresse");
    edIPAdresse->setGeometry(30, 266, 200, 24);
    bConnect = MakeControl<TButton3D>(p, "bConnect", "Connect");
    bConnect->setGeometry(258, 264, 110, 26);
    QObject::connect(bConnect, &QPushButton::clicked, this, [this] { bConnectClick(); });

    // The threads' results arrive here as messages, so the handlers may touch widgets. Exceptions
    // are logged and stopped here, so that they do not escape into the message dispatch.
    handle_ = CreateMessageWindow([this](UINT message, WPARAM w, LPARAM l) -> LRESULT {
        try {
            if (message == MsgSearchDone) ListReceived(w);
            if (message == MsgHostPinged) HostPinged(w, l);
            if (message == MsgPingsDone) PingsDone(w);
        } catch (const std::exception& e) {
            ShellLog("lobby: message " + std::to_string(message) + ": " + e.what());
        }
        return 0;
    });
    {
        std::lock_guard guard(LobbyLock());
        LobbyUID.clear();
    }
    ClearTable();
}

TFQuery::~TFQuery() {
    // The threads post to handle_, so they must be gone before it is destroyed.
    StopThreads();
    DestroyMessageWindow(handle_);
    {
        std::lock_guard guard(LobbyLock());
        PingList.clear();
    }
    Users.clear();
    if (FQuery == this) FQuery = nullptr;
}

void TFQuery::showEvent(QShowEvent*) {
    // Forgets the last choice, so that closing the window without Connect leaves no host to join.
    LobbyChosenHost.clear();
    gActiveUserClick();
    UpdateUser();
}

void TFQuery::closeEvent(QCloseEvent* event) {
    StopThreads();
    // Posted on every close; the receiver reads the choice from LobbyChosenHost, not from the
    // message.
    if (NotifyWindow) PostMessage(NotifyWindow, MsgPingsDone, 0, 0);
    event->accept();
}

void TFQuery::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange)
        setWindowOpacity(isActiveWindow() ? 250 / 255.0 : 100 / 255.0);
    QWidget::changeEvent(event);
}

void TFQuery::UpdateUser() {
    // HTTPThread stays set until ListReceived or StopThreads frees it, so a second click on the
    // button meanwhile does nothing.
    if (HTTPThread) return;
    // Rows of the old list may stay in the grid until the reply comes, but with Users empty a
    // click on them leaves the address field alone.
    Users.clear();
    if (!LobbyIsSetUp()) {
        // Nothing is sent; a game can still be joined by its address.
        lbStatus->setText(LobbyNotSetUpText);
        lbStatus->show();
        return;
    }
    lbStatus->setText("Looking for open games....");
    lbStatus->show();
    lbStatus->repaint();
    // Both kinds of thread draw from one counter that starts at 1, so a late message of an earlier
    // thread does not match the current serial.
    httpSerial_ = ++serials_;
    HTTPThread = std::make_unique<TDBThread>(LobbyListRequest(), handle_, httpSerial_);
    HTTPThread->Start();
}

void TFQuery::ListReceived(WPARAM serial) {
    // Drops the message of a request that StopThreads has already freed or that a newer one has
    // replaced.
    if (!HTTPThread || serial != httpSerial_) return;
    // The pings of the last list end before their list goes.
    StopPingThread();
    Users.clear();
    {
        std::lock_guard guard(LobbyLock());
        PingList.clear();
    }
    // The text must be copied out before reset destroys the thread that holds it.
    const std::string reply = HTTPThread->Result();
    HTTPThread.reset();
    ClearTable();
    for (const TUserData& game : ParseLobbyList(reply).Games)
        AddRow(game.Name, game.Address, game.Created);
    if (Users.empty()) {
        lbStatus->setText(LobbyNoGamesText);
        lbStatus->show();
        return;
    }
    lbStatus->hide();
    // Row 0 is the header, so the first game is row 1. Setting the cell from code emits no
    // cellClicked, hence the direct call below.
    gActiveUser->setCurrentCell(1, 0);
    gActiveUserClick();
    // Started only when PingList is complete: the thread ends at the first index past the list's
    // end.
    StartPings();
}

void TFQuery::StartPings() {
    try {
        pingSerial_ = ++serials_;
        // The constructor throws when pinging is impossible; PingThread then stays empty and the
        // list remains usable.
        PingThread = std::make_unique<TPingThread>(handle_, pingSerial_);
        PingThread->Start();
    } catch (const std::exception& e) {
        // No way of pinging here: said once, and the column stays empty.
        ShellLog(std::string("lobby: no pings: ") + e.what());
        // Later updates of the list would fail the same way, so the message box appears once per
        // window while the log gets each failure.
        if (!pingErrorShown_) {
            pingErrorShown_ = true;
            ShowMessage(e.what());
        }
    }
}

void TFQuery::HostPinged(WPARAM index, LPARAM serial) {
    if (WPARAM(serial) != pingSerial_) return;
    int replies = 0;
    {
        std::lock_guard guard(LobbyLock());
        // The index comes from a message, so it is checked against the list as it is now.
        if (index >= PingList.size()) return;
        replies = PingList[index].Replies;
    }
    // PingList starts at 0 and the games at grid row 1: index 0 belongs to row 1.
    const int row = int(index) + 1;
    if (row >= gActiveUser->rowCount()) return;
    SetCell(3, row, replies >= 1 ? "Ok" : "-");
}

void TFQuery::PingsDone(WPARAM serial) {
    if (serial == pingSerial_) StopPingThread();
}

void TFQuery::gActiveUserClick() {
    const int row = gActiveUser->currentRow();
    // Leaves out no selection (-1), the header row 0 and the empty last row: with two games, row 3
    // is greater than 2.
    if (row < 1 || row > int(Users.size())) return;
    edIPAdresse->setText(QString::fromStdString(Users[std::size_t(row - 1)].Address));
}

void TFQuery::gActiveUserDblClick() {
    bConnectClick();
}

void TFQuery::bConnectClick() {
    // Must be set before close, whose event handler notifies the main window.
    LobbyChosenHost = Trim(edIPAdresse->text().toStdString());
    close();
}

void TFQuery::StopPingThread() {
    if (!PingThread) return;
    // Without this the wait would last for the rest of the list; with it, for the ping in progress
    // at most.
    PingThread->StopWork();
    PingThread->WaitFor();
    PingThread.reset();
}

void TFQuery::StopThreads() {
    if (HTTPThread) {
        // TDBThread does not look at the stop flag during its GET, so the wait lasts until the
        // request returns or times out.
        HTTPThread->StopWork();
        HTTPThread->WaitFor();
        HTTPThread.reset();
    }
    StopPingThread();
}

void TFQuery::SetCell(int column, int row, const std::string& text) {
    // The table takes ownership of the item and deletes the one it replaces.
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    if (row == 0) {
        // The fixed header row.
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(QColor(212, 208, 200));
    }
    gActiveUser->setItem(row, column, item);
}

void TFQuery::ClearTable() {
    gActiveUser->clear();
    gActiveUser->setColumnCount(4);
    gActiveUser->setRowCount(2);
    for (int c = 0; c < 4; ++c) {
        gActiveUser->setColumnWidth(c, ColumnWidths[c]);
        SetCell(c, 0, Headers[c]);
    }
    gActiveUser->setRowHeight(0, RowHeight);
    gActiveUser->setRowHeight(1, RowHeight);
}

void TFQuery::AddRow(const std::string& name, const std::string& address,
                     const std::string& created) {
    // The grid keeps one empty row at its end.
    const int r = gActiveUser->rowCount() - 1;
    // After ClearTable there are 2 rows: r is 1, i is 0 and the grid grows to 3. The next game
    // gets r 2 and i 1, and the grid grows to 4.
    const int i = r - 1;
    if (i < 0) return;
    gActiveUser->setRowCount(r + 2);
    if (Users.size() <= std::size_t(i)) Users.resize(std::size_t(i) + 1);
    Users[std::size_t(i)] = {name, address, created};
    gActiveUser->setRowHeight(r, RowHeight);
    gActiveUser->setRowHeight(r + 1, RowHeight);
    SetCell(0, r, name);
    SetCell(1, r, CreatedTimeText(created));
    SetCell(2, r, address);
    std::lock_guard guard(LobbyLock());
    if (PingList.size() <= std::size_t(i)) PingList.resize(std::size_t(i) + 1);
    // No replies and no status until the ping thread reaches this host.
    PingList[std::size_t(i)] = {address, 0, ""};
}
