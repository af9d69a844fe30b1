#include "faultreport/tressick.h"

#include "faultreport/logger.h"
#include "faultreport/reportform.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &c, 1);
}

}  // namespace

int RunTressick(int argc, char** argv) {
    // Beside the program file itself: the first argument may name any place.
    const TLoggerScope logger(OwnProgramFile());
    QApplication app(argc, argv);
    QApplication::setApplicationName("tressick");
    QApplication::setApplicationDisplayName("Tressick");
    TForm1 form;
    // A session that ends (SIGTERM, SIGHUP) or Ctrl+C closes the form as the
    // user would, so that the fields are remembered and the log is ended.
    std::unique_ptr<QSocketNotifier> notifier;
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &form, [&form] {
            char c;
            while (read(signalPipe[0], &c, 1) > 0) {
            }
            form.close();
        });
        for (int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, OnSignal);
    }
    form.show();
    return app.exec();
}
