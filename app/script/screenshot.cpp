/*
 * Reads the X11 screen if possible, else composes a picture from the main window and the engine's
 * back buffer, and saves it as PNG. A null image stands for failure.
 */
#include "app/script/screenshot.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "app/mainwindow.h"
#include "app/widgets.h"
#include "engine3d/core/engine.h"
#include "platform/d3d9/surfaceimage.h"

QImage GrabScreen() {
    QImage image;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && QGuiApplication::platformName() == "xcb") image = screen->grabWindow(0).toImage();
    if (!image.isNull() || !MainForm) return image;
    image = MainForm->grab().toImage();
    // Grabbing the widget does not bring what the engine rendered, so its frame is painted over
    // the place of pOut.
    if (GameEngine && GameEngine->Initialised && MainForm->pOut->isVisible()) {
        const QImage frame = BackBufferImage(GameEngine->Device);
        if (!frame.isNull()) {
            QPainter painter(&image);
            painter.drawImage(MainForm->pOut->geometry(), frame);
        }
    }
    return image;
}

bool SaveScreenshot(const std::string& fileName) {
    const QImage image = GrabScreen();
    return !image.isNull() && image.save(QString::fromStdString(fileName), "PNG");
}
