/*
 * Carries the program from its arguments to the exit code. RunRedude reads the command line and
 * the test settings, loads a script, builds the forms with the main form first, connects the
 * signals and enters the Qt loop; afterwards it takes the forms down in an order of its own.
 * Signals and the timed screenshot both end in RequestQuit, which sets QuitFlag once the game loop
 * runs and asks again later until then. A signal handler writes one byte to a pipe, and a notifier
 * turns it into a call inside the event loop.
 */
#include "app/application.h"

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "app/panels/chatwindow.h"
#include "app/commandline.h"
#include "app/dmodul.h"
#include "app/panels/helpwindow.h"
#include "app/lobby/lobbywindow.h"
#include "app/panels/promotion.h"
#include "app/mainwindow.h"
#include "app/net/netgame.h"
#include "app/script/screenshot.h"
#include "app/script/scriptdriver.h"
#include "app/services.h"
#include "app/shellsettings.h"
#include "engine3d/core/apphook.h"
#include "platform/base/gui/messagebox.h"
#include "platform/base/heap.h"
#include "platform/base/pascal.h"
#include "platform/d3d9/d3d9.h"

namespace {

// The handlers are installed after pipe2 has filled both ends, so OnSignal never writes to -1.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    // A handler may call write but no Qt function. The pipe does not block: when it is full the
    // byte is lost, but the unread ones still wake the notifier.
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &c, 1);
}

// Until the loop runs, a quit waits for it (start-up must not be cut).
void QuitWhenLoopRuns() {
    if (!MainForm) return;
    if (MainForm->GameLoopRunning()) {
        QuitFlag = true;
        return;
    }
    // MainForm is the timer's context, so a pending retry dies with the form.
    QTimer::singleShot(100, MainForm, QuitWhenLoopRuns);
}

}  // namespace

void RequestQuit() {
    QuitWhenLoopRuns();
}

int RunRedude(int argc, char** argv) {
    TuneHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vorquent");
    // The splash and the main window come and go; the end is the shut-down's.
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList qtArgs = QApplication::arguments();
    std::vector<std::string> args;
    for (int i = 1; i < qtArgs.size(); ++i) args.push_back(qtArgs[i].toStdString());
    const TCommandLine command = ParseCommandLine(args);
    if (!command.Error.empty()) {
        std::fprintf(stderr, "redude: %s\n%s\n", command.Error.c_str(), CommandLineUsage().c_str());
        return 2;
    }
    // A test's colour depth (the 8-bit path cannot be had on a real display).
    const QByteArray depth = qgetenv("REDUDE_TEST_SCREEN_DEPTH");
    if (!depth.isEmpty()) {
        // Text that is no number counts as 24 bits.
        const int bits = StrToIntDef(depth.toStdString(), 24);
        StartupSeams().ScreenDepth = [bits] { return bits; };
    }
    if (!command.ProgramFolder.empty())
        StartupSeams().ProgramFolder = QFileInfo(QString::fromStdString(command.ProgramFolder))
                                           .absoluteFilePath()
                                           .toStdString();

    std::unique_ptr<TScriptDriver> script;
    if (!command.Script.empty()) {
        std::string error;
        auto lines = TScriptDriver::Load(command.Script, error);
        if (!lines) {
            std::fprintf(stderr, "redude: script %s\n", error.c_str());
            return 2;
        }
        script = std::make_unique<TScriptDriver>(std::move(*lines));
    }
    // The engine's and the controls' message boxes go through the notices.
    SetMessageBoxHandler([](std::string_view text) { ShowNotice(std::string(text)); });

    D3D9InstallDirectXVersionProvider();
    // The forms in their order.
    auto main = std::make_unique<TFMain>();
    if (!main->StartedUp()) return 1;
    InstallNetworkPlay(MainWindowHandle, StartupSettings().NetPort);
    auto help = std::make_unique<TFHelp>();
    FHelp = help.get();
    auto promotion = std::make_unique<TFWandleUm>();
    FWandleUm = promotion.get();
    // Deleted by hand after the forms; its destructor takes it out of app's children, so app does
    // not delete it again.
    DModul = new TDModul(&app);
    auto chat = std::make_unique<TFChat>();
    SetLobbyURL(StartupSettings().LobbyURL);
    auto lobby = std::make_unique<TFQuery>(MainWindowHandle);
    FQuery = lobby.get();

    // A session that ends (SIGTERM, SIGHUP) or Ctrl+C quits as the user would.
    std::unique_ptr<QSocketNotifier> notifier;
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, main.get(), [] {
            char c;
            // Empties the pipe, as a byte left in it would fire the notifier again; several
            // signals thus make one request.
            while (read(signalPipe[0], &c, 1) > 0) {
            }
            RequestQuit();
        });
        for (int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, OnSignal);
    }
    if (!command.Screenshot.empty()) {
        const std::string file = command.Screenshot;
        // With a script the picture does not end the run.
        const bool quitAfter = !script;
        QTimer::singleShot(command.ScreenshotAfter, main.get(), [file, quitAfter] {
            if (!SaveScreenshot(file))
                std::fprintf(stderr, "redude: cannot write %s\n", file.c_str());
            if (quitAfter) RequestQuit();
        });
    }

    main->show();
    if (script) script->Start();
    const int rc = app.exec();
    lobby.reset();
    chat.reset();
    main.reset();
    promotion.reset();
    help.reset();
    // Removed after the forms, so a box raised by their destructors still finds a handler.
    SetMessageBoxHandler(nullptr);
    delete DModul;
    DModul = nullptr;
    // A failed script outranks the loop: script code 3 and rc 0 return 3.
    return script && script->ExitCode() != 0 ? script->ExitCode() : rc;
}
