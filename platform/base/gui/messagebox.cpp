/*
 * Passes a message to the installed handler if there is one, otherwise to a Qt box or the debug
 * output, depending on the calling thread.
 */
#include "platform/base/gui/messagebox.h"

#include "platform/base/log.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QThread>

#include <mutex>

namespace {

std::mutex gMutex;
MessageBoxHandler gHandler;

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard lock(gMutex);
    gHandler = std::move(handler);
}

void ShowMessage(std::string_view text) {
    MessageBoxHandler handler;
    {
        std::lock_guard lock(gMutex);
        // Copied under the lock but called after its release, so a handler may itself show a
        // message or replace the handler without deadlock.
        handler = gHandler;
    }
    if (handler) {
        handler(text);
        return;
    }
    const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // A box can only be shown by the GUI thread of a widget application.
    if (app && QThread::currentThread() == app->thread()) {
        QMessageBox::information(nullptr, QApplication::applicationName(), qtext);
        return;
    }
    OutputDebugString(text);
}
