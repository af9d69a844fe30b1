/*
 * Fits the 2D board into its panel and switches the main window between a framed window and the
 * full screen. ComputeBoard2DLayout turns the view's size into a square size and five rectangles,
 * PieceSetFor picks the pieces for that square size, and LayoutBoard2D applies both to the
 * widgets. ApplyWindowedMode does not lay out the board itself: it sets Layout2DPending, and in 3D
 * it resizes an initialised engine at once.
 */
#include "app/layout2d.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "app/mainwindow.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "engine3d/core/engine.h"
#include "game/figure_lookup.h"
#include "game/objects.h"
#include "game/options.h"
#include "platform/base/pascal.h"

TBoard2DLayout ComputeBoard2DLayout(int viewW, int viewH, int panelW, int panelH, bool showKO) {
    TBoard2DLayout l;
    l.BordersVisible = showKO;
    // Squares shrink from 65 in steps of 4 until eight of them fit the view's shorter side less
    // 150 pixels, or the size has reached 13. A view of 800 by 600 leaves 450: 65, 61 and 57 need
    // 520, 488 and 456, so 53 (424) is taken.
    int size = 65;
    const int s = std::min(viewW, viewH);
    while (s - 150 < 8 * size && size >= 15) size -= 4;
    l.SquareSize = size;
    // Borders keep the ratio of 40 to 65: squares of 53 give 32.6, rounded to 33.
    const int b = int(Round(double(size) / 65.0 * 40.0));
    const int g8 = 8 * size;
    l.Border = b;
    const int left = (panelW - g8) / 2, top = (panelH - g8) / 2;
    l.Board = QRect(left, top, g8, g8);
    // The corners are shared out so that no two borders overlap: Left takes both left corners,
    // Upper the top right one and Right the bottom right one.
    l.Left = QRect(left - b, top - b, b, g8 + 2 * b);
    l.Upper = QRect(left, top - b, g8 + b, b);
    l.Right = QRect(left + g8, top, b, g8 + b);
    l.Lower = QRect(left, top + g8, g8, b);
    return l;
}

TFigurenset PieceSetFor(int squareSize) {
    // The largest built-in set that fits the square; the smallest below it.
    struct TSet {
        int Size;
        TFigurenset Set;
    };
    constexpr TSet sets[] = {{21, WinboardF21}, {25, WinboardF25}, {29, WinboardF29},
                             {33, WinboardF33}, {37, WinboardF37}, {40, WinboardF40},
                             {45, WinboardF45}, {49, WinboardF49}, {54, WinboardF54},
                             {58, WinboardF58}, {64, WinboardF64}, {72, WinboardF72},
                             {80, WinboardF80}};
    TFigurenset best = WinboardF21;
    // The table must stay in ascending order, since the last fitting entry wins: 53 gives the 49
    // set, 13 the 21 set.
    for (const TSet& s : sets)
        if (s.Size <= squareSize) best = s.Set;
    return best;
}

void TFMain::LayoutBoard2D() {
    const QWidget* view = game::GameOptions.GrafikMode ? static_cast<QWidget*>(pOut) : p2D;
    const TBoard2DLayout l = ComputeBoard2DLayout(view->width(), view->height(), p2D->width(),
                                                  p2D->height(), game::GameOptions.ShowKO);
    // The layout's sizes run from 13 to 65, so the narrowing to int8 loses nothing.
    brett2D_->SetGroesse(std::int8_t(l.SquareSize));
    brett2D_->SetFiguren(PieceSetFor(l.SquareSize));
    brett2D_->setGeometry(l.Board);
    ImgBorderl->setGeometry(l.Left);
    ImgBorderO->setGeometry(l.Upper);
    ImgBorderR->setGeometry(l.Right);
    ImgBorderu->setGeometry(l.Lower);
    for (TImageBox* border : {ImgBorderl, ImgBorderO, ImgBorderR, ImgBorderu})
        border->setVisible(l.BordersVisible);
    lb2DZugInfo->raise();
    lb2DMessage->raise();
}

void TFMain::ApplyWindowedMode() {
    // Read before setWindowFlags, which hides a visible window; the show calls below bring it
    // back.
    const bool wasVisible = isVisible();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    if (btWindowed->Down()) {
        // A sizeable window with system menu, minimise and maximise buttons,
        // three quarters of the screen in its middle.
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        // An area of 1000 by 700 gives 750 by 525, raised to 800 by 600; the bound matters on
        // screens smaller than that minimum.
        const QSize size =
            QSize(std::max(800, area.width() * 3 / 4), std::max(600, area.height() * 3 / 4))
                .boundedTo(area.size());
        QRect frame(QPoint(0, 0), size);
        frame.moveCenter(area.center());
        setGeometry(frame);
        if (wasVisible) showNormal();
    } else {
        // No border and no border icons, the whole screen from (0, 0).
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setGeometry(screen ? screen->geometry() : area);
        if (wasVisible) showMaximized();
    }
    PlaceExitButton();
    Layout2DPending = true;
    if (!game::GameOptions.GrafikMode)
        Resize3DPending = true;
    else if (GameEngine && GameEngine->Initialised)
        GameEngine->Resize();
}

void TFMain::btWindowedClick() {
    game::PlayGameSound(game::ButtonSound, true, false);
    ApplyWindowedMode();
}
