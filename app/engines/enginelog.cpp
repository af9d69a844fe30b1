/*
 * Shows lines of text in a floating log window and prepares the engines' log files on disk.
 * UpdateEngineLogWindow creates the one FCEngine on demand and matches its visibility to the
 * host's button; AddLine and ClearList work on its memo, and FreeEngineLogWindow resets the
 * pointer so that a later update can create it anew. EmptyEngineLogFile needs no window: it asks
 * EngineLogFolder for the folder on each call.
 */
#include "app/engines/enginelog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>

#include "app/engines/enginehost.h"
#include "engine3d/core/global.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

TFCEngine* FCEngine = nullptr;

TFCEngine::TFCEngine(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("FCEngine");
    setWindowTitle("Statistic");
    MLog = new QPlainTextEdit(this);
    MLog->setObjectName("MLog");
    MLog->setReadOnly(true);
    MLog->setMaximumBlockCount(MaxLines);
    MLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btClear = new QPushButton("Clear list", this);
    btClear->setObjectName("btClear");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MLog);
    layout->addWidget(btClear);
    QObject::connect(btClear, &QPushButton::clicked, this, [this] { ClearList(); });
    resize(349, 258);
    move(0, 400);
    setWindowOpacity(100.0 / 255.0);
}

void TFCEngine::AddLine(const std::string& text) {
    // The explicit size keeps text that follows a NUL byte; bytes that are not UTF-8 become
    // replacement characters.
    MLog->appendPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TFCEngine::ClearList() {
    MLog->clear();
}

int TFCEngine::LineCount() const {
    // An empty memo still has its one empty block.
    return MLog->document()->isEmpty() ? 0 : MLog->document()->blockCount();
}

void TFCEngine::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange)
        setWindowOpacity((isActiveWindow() ? 250.0 : 100.0) / 255.0);
    QWidget::changeEvent(event);
}

void UpdateEngineLogWindow() {
    if (!FCEngine) FCEngine = new TFCEngine;
    const EngineHost* host = GetEngineHost();
    // Without a host the button counts as up: the window is still created, but hidden.
    const bool down = host && host->StatisticsButtonDown();
    if (down && FCEngine->isHidden())
        FCEngine->show();
    else if (!down && FCEngine->isVisible())
        FCEngine->hide();
}

void FreeEngineLogWindow() {
    delete FCEngine;
    FCEngine = nullptr;
}

std::string EngineLogFolder() {
    const std::string engines = ResolvePath(ProgramFolder + "/Engines");
    // A missing folder fails this test as well, so it is not created here and the fallback is
    // used.
    if (::access(engines.c_str(), W_OK) == 0) return engines;
    std::string base;
    // A variable set to an empty string counts as unset; with HOME=/home/u alone the base becomes
    // /home/u/.local/share.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        return engines;
    const std::string folder = base + "/Quendal/Engines";
    std::error_code ec;
    // The error code keeps a file system failure from throwing; the path is returned all the same,
    // and the open in EmptyEngineLogFile then reports the trouble.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

void EmptyEngineLogFile(int index) {
    // An engine being registered has no index yet, and so no log.
    if (index < 0) return;
    const std::string path = EngineLogFolder() + "/" + std::to_string(index) + ".log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        OutputDebugString("engine log " + path + " cannot be emptied");
    else
        ::close(fd);
}
