// The command buttons of the control panel (new game, suggest, stop, copy the
// game as PGN, save the board's picture, help, exit), the notation's
// threefold-repetition question and the switch into and out of network-game
// mode. A command that the state forbids only releases its button; only
// Suggest says why ("Not your move").
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "app/datafolder.h"
#include "app/panels/helpwindow.h"
#include "app/mainwindow.h"
#include "app/net/netsend.h"
#include "app/services.h"
#include "app/shellhooks.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "game/board3d.h"
#include "game/computer.h"
#include "game/figure_lookup.h"
#include "game/messages.h"
#include "game/moves.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"
#include "platform/base/paths.h"

namespace {

void ButtonSound() {
    game::PlayGameSound(game::ButtonSound, true, false);
}

int ScreenHeight() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

}  // namespace

void TFMain::ConnectGameCommands() {
    QObject::connect(btNeu, &QPushButton::clicked, this, [this] { btNeuClick(); });
    QObject::connect(btSuggest, &QPushButton::clicked, this, [this] { btSuggestClick(); });
    QObject::connect(btStop, &QToolButton::clicked, this, [this] { StopClick(); });
    QObject::connect(btNotation, &QToolButton::clicked, this, [this] { btNotationClick(); });
    QObject::connect(btSavePic, &QToolButton::clicked, this, [this] { btSavePicClick(); });
    QObject::connect(btHelp, &QToolButton::clicked, this, [this] { btHelpClick(); });
    // The close request, which the close handling answers.
    QObject::connect(bExit, &QPushButton::clicked, this, [this] { close(); });
    QObject::connect(btWindowed, &QToolButton::clicked, this, [this] { btWindowedClick(); });
    notation_->On3Repetition = [this](TNotation*) { Notation3Repetition(); };
}

void TFMain::btNeuClick() {
    ButtonSound();
    if (game::MoveAnimating) return;
    const TComputerPlayer& p = GamePlayer();
    // In a network game only the player to move, or anybody once the game
    // has ended, starts a new one.
    if (game::NetworkGame && !game::IsLocalHumanSide(p.SideToMove) && !p.MatedFlag) return;
    if (game::GameActive && AskQuestion("Start new game", "Start a new game?") == TAnswer::No)
        return;
    StopComputerPlayers();
    btSuggest->setEnabled(true);
    game::NewGame();
    RefreshOptionControls();
    RedrawBoard2D();
    game::Board2DOverlayDirty = true;
    if (game::NetworkGame) {
        SendCommand(11, "");
        brett2D_->SetZiehenmoeglich(game::IsLocalHumanSide(GamePlayer().SideToMove));
    }
    // A computer with White opens the game.
    if (game::Players[0].IsComputer) {
        game::SideSwitched = false;
        game::RequestComputerMove(false);
    }
}

void TFMain::btSuggestClick() {
    ButtonSound();
    if (game::MoveAnimating || IsAutoPlay() || game::IsComputerThinking() || game::WaitingState) {
        btSuggest->SetPressed(false);
        return;
    }
    // Clicked while a suggestion is shown: it stays pressed.
    if (!btSuggest->Pressed()) {
        btSuggest->SetPressed(true);
        return;
    }
    const TComputerPlayer& p = GamePlayer();
    if (!game::IsLocalHumanSide(p.SideToMove)) {
        btSuggest->SetPressed(false);
        game::ShowCenterMessage("Not your move", 14, ScreenHeight() / 2, 0xF0CAA6, 0, 2, nullptr);
        return;
    }
    btSuggest->setEnabled(false);
    game::RequestComputerMove(true);
    if (game::GameOptions.PhysicsOn) game::SnapFiguresToSquares(false);
    brett2D_->SetZiehenmoeglich(true);
    brett2D_->ZugPtr()->SideToMove = std::int8_t(GamePlayer().SideToMove);
}

void TFMain::btNotationClick() {
    notation_->CopyPGNToClipboard();
    game::ShowCenterMessage("Game has been copied to the clipboard", 16, game::ViewHeight() / 2,
                            0xFFC0C0, 0, 2, nullptr);
}

std::string TFMain::PictureFolder() const {
    return WritableDataFolder("Bilder");
}

void TFMain::btSavePicClick() {
    RebuildFiguresFromBoard(true, false);
    game::MarkThreatenedPieces(GamePlayer().SideToMove);
    RedrawBoard2D();
    const std::string folder = PictureFolder();
    std::string name = AskSavePictureName(folder);
    if (name.empty()) return;
    // A bare name is one in the dialog's folder.
    if (QFileInfo(QString::fromStdString(name)).isRelative()) name = folder + "/" + name;
    // The 2D board's picture, also in the 3D view, always as a bitmap.
    const std::string file = ChangeFileExt(name, ".bmp");
    if (!brett2D_->Picture().Image().save(QString::fromStdString(file), "BMP"))
        ShowNotice("Cannot write the picture " + file);
}

void TFMain::btHelpClick() {
    int page = 0;
    if (!pFile->isHidden())
        page = 3;
    else if (!pOptionen->isHidden())
        page = 2;
    else if (bSetPos->Pressed())
        page = 4;
    ShowHelpWindow(page);
}

void TFMain::Notation3Repetition() {
    if (game::NetworkGame) return;
    if (AskQuestion("", "Third move repetiton: finish game as draw?") != TAnswer::Yes) return;
    game::RecordGameResult("1/2-1/2");
    if (IsAutoPlay()) StopClick();
}

void TFMain::SetNetworkMode(bool active) {
    for (game::TPlayerInfo& p : game::Players.Items) {
        p.IsComputer = false;
        p.IsRemote = false;
    }
    game::NetworkGame = active;
    lbNetworkgame->setToolTip("");
    if (active) {
        cbOptWhitePlayer->setCurrentIndex(0);
        cbOptBlackPlayer->setCurrentIndex(0);
        lbNetworkgame->SetTransparent(false);
        lbNetworkgame->setToolTip("Click to change sides");
        // No stepping through the game during a network game.
        notation_->setEnabled(false);
    } else {
        lbNetworkgame->SetTransparent(true);
    }
    cbOptWhitePlayer->setEnabled(true);
    cbOptBlackPlayer->setEnabled(true);
    cbOptWhitePlayerChange();
    cbOptBlackPlayerChange();
}
