/*
 * Shows the start-up picture and status text, then leads the program from the first show of the
 * main window to its normal running. FormShow posts the start message, whose handler only starts a
 * one-shot timer; the timeout calls StartGraphics from the event loop. On success that installs
 * the main window's message handler, starts TStart and disposes of the splash.
 */
#include "app/splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

#include "app/dmodul.h"
#include "app/mainwindow.h"
#include "app/widgets.h"
#include "engine3d/core/apphook.h"

// Has no Qt parent, so the main window does not delete it; StartGraphics ends its life with
// deleteLater.
TFSplash::TFSplash(TFMain& main)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen),
      main_(main) {
    setObjectName("FSplash");
    setFixedSize(632, 435);
    pSplash = new vcl::TCustomPanel(this);
    pSplash->setObjectName("pSplash");
    pSplash->SetBevelOuter(vcl::TBevelCut::bvNone);
    // The status bar takes the bottom 20 pixels, which leaves 415 for the picture.
    pSplash->setGeometry(0, 0, 632, 435 - 20);
    ImgSplash = new TImageBox(pSplash);
    ImgSplash->setObjectName("ImgSplash");
    ImgSplash->Fill = QColor(24, 32, 48);
    ImgSplash->setGeometry(pSplash->rect());
    ImgSplash->SetPicture(LoadShellPicture("Splash.jpg"));
    lbVersion = new QLabel(pSplash);
    lbVersion->setObjectName("lbVersion");
    lbVersion->setGeometry(470, 380, 150, 20);
    lbVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbVersion->setStyleSheet("color: white; background: transparent;");
    sbStart = new QStatusBar(this);
    sbStart->setObjectName("sbStart");
    sbStart->setSizeGripEnabled(false);
    sbStart->setGeometry(0, 435 - 20, 632, 20);
    // FormCreate.
    lbVersion->setText("Version 4.31");
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The screen's own offset counts, as its geometry need not begin at 0, 0. On 1920 x 1080
        // at the origin the splash lands at 644, 322.
        const QRect s = screen->geometry();
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }
    // The splash's window procedure: the one second's wait is a timer, so
    // the splash stays painted meanwhile.
    wait_.setSingleShot(true);
    wait_.setInterval(1000);
    // With this as the context object, Qt drops the connection when the splash is destroyed.
    QObject::connect(&wait_, &QTimer::timeout, this, [this] { StartGraphics(); });
    handle_ = CreateMessageWindow([this](UINT message, WPARAM, LPARAM) -> LRESULT {
        // A repeated message during the wait is ignored, because start() on a running timer would
        // begin the second anew.
        if (message != MsgStartGraphics || wait_.isActive()) return 0;
        // Above the main window that was just shown, also without a window
        // manager that keeps it on top.
        raise();
        wait_.start();
        return 0;
    });
}

TFSplash::~TFSplash() {
    // The message handler captured this, so its window must not outlive the object.
    DestroyMessageWindow(handle_);
}

void TFSplash::SetStatus(const std::string& text) {
    sbStart->showMessage(QString::fromStdString(text));
    // showMessage alone would wait for the event loop, while FormCreate sets one text after
    // another as it registers engines.
    sbStart->repaint();
}

std::string TFSplash::Status() const {
    return sbStart->currentMessage().toStdString();
}

void TFSplash::StartGraphics() {
    // A close request during the wait has shut the program down already.
    if (main_.Closed()) return;
    if (!main_.GraphicsStartup()) return;  // the main window is closing
    hide();
    main_.update();
    main_.repaint();
    // The pointer travels as void*, so the cast must name TFMain, the exact type it was stored
    // from.
    ApplicationOnMessage() = TMessageEvent{[](void* data, TMsg& msg, bool& handled) {
                                               static_cast<TFMain*>(data)->AppMessage(msg, handled);
                                           },
                                           &main_};
    main_.TStart.start();
    // Cleared before the deletion, since the main window tests this pointer before it uses the
    // splash.
    main_.Splash = nullptr;
    // A plain delete would destroy wait_ while its timeout signal is still being delivered.
    deleteLater();
}
