/*
 * Builds the main window, routes messages to it and handles its resizing and closing. The
 * constructor creates the panels, then connects their controls, then opens the message window, and
 * calls FormCreate last. Messages posted to MainWindowHandle are looked up in messageHandlers_,
 * which SetMessageHandler fills. The destructor takes back the global pointers and hooks that
 * refer to this window.
 */
#include "app/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>

#include "app/engines/enginehost.h"
#include "app/lobby/lobbywindow.h"
#include "app/net/netgame.h"
#include "app/shellhooks.h"
#include "app/shelllog.h"
#include "app/splash.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "engine3d/core/apphook.h"
#include "game/host/mainwindowport.h"

TFMain* MainForm = nullptr;
bool QuitFlag = true;
HWND MainWindowHandle = nullptr;
std::array<TSpeedButton*, 12> SetUpButtons{};
bool Layout2DPending = false;
bool Resize3DPending = false;
std::int32_t FPS = 0;
TBoardSetupState BoardSetupState;
// These three are references into BoardSetupState, so a change through either name is seen through
// the other.
bool& SetupActive = BoardSetupState.SetupActive;
std::int8_t& SetupPiece = BoardSetupState.SetupPiece;
bool& SetupTouched = BoardSetupState.SetupTouched;
std::string NetStatusText;

TFMain::TFMain() : QWidget(nullptr) {
    // Set first, so that code called by the build steps can already reach the window.
    MainForm = this;
    setObjectName("FMain");
    // Closing must not delete the window; its owner does that.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0));
    setPalette(pal);
    setAutoFillBackground(true);

    BuildViews();
    BuildControlPanel();
    BuildOptionsPanel();
    BuildFilePanel();

    Timer2DMsg.setInterval(2000);
    QObject::connect(&Timer2DMsg, &QTimer::timeout, this, [this] { Timer2DMsgTimer(); });
    TStart.setInterval(500);
    QObject::connect(&TStart, &QTimer::timeout, this, [this] {
        // QTimer repeats, so it is stopped before GameLoop to make this a single start, even if
        // the loop handles events.
        TStart.stop();
        GameLoop();
    });
    ConnectGameCommands();
    ConnectFilePanel();
    ConnectPositionSetup();
    ConnectOptionsPanel();
    ConnectNetworkPlay();
    ConnectOptionControls();
    InstallMouseInput();
    CreateMessageWindowOfMain();
    FormCreate();
}

TFMain::~TFMain() {
    // A window that was closed normally has been through FormClose already.
    if (!closed_) FormClose();
    delete Splash;
    Splash = nullptr;
    DestroyMessageWindow(MainWindowHandle);
    MainWindowHandle = nullptr;
    // Unregisters only if the port still points to this window, so that a replacement stays in
    // place.
    if (game::HasMainWindow() && &game::MainWindow() == this) game::SetMainWindow(nullptr);
    if (ApplicationOnMessage().Data == this) ApplicationOnMessage() = TMessageEvent{};
    MainForm = nullptr;
}

void TFMain::CreateMessageWindowOfMain() {
    MainWindowHandle = CreateMessageWindow([this](UINT message, WPARAM w, LPARAM l) -> LRESULT {
        auto it = messageHandlers_.find(message);
        // Messages without a handler are ignored.
        if (it == messageHandlers_.end()) return 0;
        try {
            it->second(w, l);
        } catch (const std::exception& e) {
            ShellLog("message " + std::to_string(message) + ": " + e.what());
        }
        return 0;
    });
    // The lobby uses the same message for its list reply, but posts it to its own window, so the
    // two do not mix.
    SetMessageHandler(MsgSearchDone, [this](WPARAM, LPARAM) { ThinkThreadDone(); });
}

void TFMain::SetMessageHandler(UINT message, std::function<void(WPARAM, LPARAM)> handler) {
    // One handler per message: a second call for the same number replaces the first.
    messageHandlers_[message] = std::move(handler);
}

void TFMain::AlignPanels() {
    const int panelWidth = pControl->width();
    pControl->setGeometry(width() - panelWidth, 0, panelWidth, height());
    // The view takes what the control panel leaves, and 0 rather than a negative width when the
    // window is narrower than the panel.
    const QRect view(0, 0, std::max(0, width() - panelWidth), height());
    p2D->setGeometry(view);
    pOut->setGeometry(view);
    if (pOutContainer) pOutContainer->setGeometry(pOut->rect());
    // The checks here let a resize arrive before these controls exist.
    if (bExit) PlaceExitButton();
    if (pSetFigures)
        pSetFigures->resize(pSetFigures->width(), std::max(0, pControl->height() - 18));
}

void TFMain::CentrePanel(QWidget* panel) {
    // Centred in the view, not the window: with a width of 1024, a control panel of 224 and a
    // panel of 300, left is 250.
    const int left = (width() - pControl->width() - panel->width()) / 2;
    const int top = (height() - panel->height()) / 2;
    panel->move(std::max(0, left), std::max(0, top));
}

void TFMain::resizeEvent(QResizeEvent*) {
    FormCanResize();
    AlignPanels();
    FormResize();
}

void TFMain::showEvent(QShowEvent*) {
    FormShow();
}

void TFMain::closeEvent(QCloseEvent* event) {
    // Once closed, a further close event is accepted without asking or shutting down again.
    if (closed_) {
        event->accept();
        return;
    }
    // While the loop runs, a confirmed quit waits for the end of its pass:
    // never shut down from inside a nested wait of the pass.
    if (!FormCloseQuery() || loopRunning_) {
        // FormCloseQuery comes first in the test, so it is asked even while the loop runs; the
        // window then stays open for now.
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

void TFMain::Timer2DMsgTimer() {
    lb2DMessage->hide();
    // The timer repeats every two seconds, so it is stopped once the message is hidden.
    Timer2DMsg.stop();
}
