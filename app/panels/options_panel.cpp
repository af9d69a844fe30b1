// The options panel opened and closed: loading it from the settings, and the
// closing steps that take over volumes, physics, learning mode, animation
// speed and the players (engines started and stopped as the choice changed),
// and may start the computer's move at once; the network side label.
#include <QComboBox>
#include <QLabel>

#include <algorithm>

#include "app/engines/chessengine.h"
#include "app/mainwindow.h"
#include "app/net/netsend.h"
#include "app/optionrules.h"
#include "app/services.h"
#include "app/shellhooks.h"
#include "app/shellsettings.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "engine3d/objects/terrain.h"
#include "game/board3d.h"
#include "game/computer.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/figure_lookup.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/physics.h"
#include "game/piecesets.h"
#include "game/state.h"
#include "platform/base/pascal.h"

namespace {

// Opening the panel halts play: computer players stop, the control panel is disabled, physics are
// taken down, and the controls are loaded from game::GameOptions and game::Players. Closing reads
// the controls back in a fixed order: options, engines to stop, engines to start, physics and
// figures, and last the next move or the message to the network opponent. The player lists number
// their items so that an engine's item is its index plus 2.
constexpr TColor White = 0xFFFFFF;
constexpr TColor Black = 0x000000;

void ButtonSound() {
    game::PlayGameSound(game::ButtonSound, true, false);
}

// The range test comes first, so the negative indices of players without an engine never reach the
// Engines list.
bool EngineRunning(int engine) {
    return engine >= 0 && engine < int(Engines.size()) && Engines[std::size_t(engine)]->IsRunning();
}

}  // namespace

// The player lists use currentIndexChanged, which also fires when code sets the index.
// OpenOptionsPanel therefore blocks their signals while loading them.
void TFMain::ConnectOptionsPanel() {
    QObject::connect(bOptionen, &QPushButton::clicked, this, [this] { bOptionenClick(); });
    QObject::connect(btOptionsClose, &QPushButton::clicked, this,
                     [this] { btOptionsCloseClick(); });
    QObject::connect(cbOptWhitePlayer, &QComboBox::currentIndexChanged, this,
                     [this] { cbOptWhitePlayerChange(); });
    QObject::connect(cbOptBlackPlayer, &QComboBox::currentIndexChanged, this,
                     [this] { cbOptBlackPlayerChange(); });
    lbNetworkgame->OnClick = [this] { lbNetworkgameClick(); };
}

void TFMain::bOptionenClick() {
    ButtonSound();
    // The panel stays shut while the computer thinks or a move is animated, except after mate.
    if (!GamePlayer().MatedFlag && (game::IsComputerThinking() || game::MoveAnimating)) return;
    OpenOptionsPanel();
}

void TFMain::OpenOptionsPanel() {
    game::TGameOptions& o = game::GameOptions;
    StopComputerPlayers();
    for (TProgressSlider* s : {pgFigureSize, pgAnimSpeed, pgBrightness, pgVolumeSnd, pgVolumeMusic})
        s->update();
    // Levels count from 1 and list items from 0, so level 3 is item 2; closing adds the 1 again.
    cbStrengthWhite->setCurrentIndex(game::Players[0].Level - 1);
    cbStrengthBlack->setCurrentIndex(game::Players[1].Level - 1);
    cbBack->setCurrentIndex(o.Environment);
    // Rounding is needed because a float scale of 0.7 is slightly less than 0.7, and cutting off
    // its tenfold would give 6 instead of 7.
    pgFigureSize->SetPosition(int(Round(double(o.Scale) * 10)));
    pgVolumeSnd->SetPosition(o.VSound);
    pgVolumeMusic->SetPosition(VMusic);
    CentrePanel(pOptionen);
    pControl->setEnabled(false);
    pOptionen->show();
    pOptionen->raise();
    lbNetworkgame->SetCaption(NetStatusText);
    // The button must take PhysicsOn before it is cleared below, as closing the panel restores
    // physics from the button.
    btUseODE->SetDown(o.PhysicsOn);
    if (o.PhysicsOn) {
        o.PhysicsOn = false;
        game::DestroyScenePhysics();
        game::SnapFiguresToSquares(false);
    }
    if (GameEngine) btSchatten->SetDown(GameEngine->ShadowsOn);
    RefreshOptionControls();
    cbMusik->setEnabled(btMusikOn->Down());
    QComboBox* const lists[2] = {cbOptWhitePlayer, cbOptBlackPlayer};
    for (int side = 0; side < 2; ++side) {
        const game::TPlayerInfo& player = game::Players[side];
        // The blocker lasts for one pass of the loop. Both change handlers are called by hand
        // afterwards, when both lists hold their final items.
        const QSignalBlocker quiet(lists[side]);
        lists[side]->setCurrentIndex(PlayerItemFor(player.IsComputer, player.EngineIndex));
        lists[side]->setEnabled(!player.IsRemote);
    }
    cbOptWhitePlayerChange();
    cbOptBlackPlayerChange();
    lbVersion->setText("Version 4.31");
}

// Takes over one side's list item. Items 0 and 1 use no engine from the list and store -2 and -1;
// item 3 asks for engine 1.
void TFMain::ClosePlayerEngine(int side, int item) {
    game::TPlayerInfo& player = game::Players[side];
    if (item < 2) {
        player.EngineIndex = std::int16_t(item - 2);
        return;
    }
    const int engine = item - 2;
    // An engine that is already this player's and still runs is kept. One that has stopped is
    // started again, even though the choice is the same.
    if (engine == player.EngineIndex && !(player.EngineIndex >= 0 && !EngineRunning(engine)))
        return;
    const TColor text = side == 0 ? White : Black;
    game::SetWaitState(true, "", White, nullptr);
    const std::int32_t shown =
        game::ShowCenterMessage("Initializing Chess Engine...", 12, game::ViewHeight() - 20, text,
                                side == 0 ? Black : White, -1, nullptr);
    // The index stored is the one StartEngine returns, not the one asked for. The wait state set
    // above must be lifted again after the start.
    player.EngineIndex = std::int16_t(StartEngine(engine));
    game::FadeOutCenterMessage(shown);
    game::SetWaitState(false, "", White, nullptr);
}

void TFMain::btOptionsCloseClick() {
    game::TGameOptions& o = game::GameOptions;
    game::TPlayerInfo& white = game::Players[0];
    game::TPlayerInfo& black = game::Players[1];
    ButtonSound();
    SetScreenCursor(3);
    white.Level = std::int16_t(cbStrengthWhite->currentIndex() + 1);
    black.Level = std::int16_t(cbStrengthBlack->currentIndex() + 1);
    o.VSound = std::int8_t(pgVolumeSnd->Position());
    o.SoundOn = btSoundOn->Down() && o.VSound > 0;
    o.PhysicsOn = btUseODE->Down();
    // The physics choice is kept separately for static and animated play; only the option for the
    // current kind is written, and the other keeps its value.
    if (game::IsStaticPieceSet(o.SetFigW) || !btAnimMD2->Down())
        o.UseODEStatic = o.PhysicsOn;
    else
        o.UseODEAnim = o.PhysicsOn;
    game::ApplySoundVolume();
    pOptionen->hide();
    FocusGameView();

    const int whiteItem = cbOptWhitePlayer->currentIndex();
    const int blackItem = cbOptBlackPlayer->currentIndex();
    // An engine stays while either list still chooses it.
    for (const game::TPlayerInfo* player : {&white, &black}) {
        // This must run before ClosePlayerEngine overwrites EngineIndex. If White leaves engine 1
        // and Black's list has item 3, then 3 - 2 is 1 and the engine keeps running.
        const int engine = player->EngineIndex;
        if (engine >= 0 && whiteItem - 2 != engine && blackItem - 2 != engine) StopEngine(engine);
    }
    white.IsComputer = whiteItem > 0;
    black.IsComputer = blackItem > 0;
    ClosePlayerEngine(0, whiteItem);
    ClosePlayerEngine(1, blackItem);

    o.Lernmodus = btLern->Down();
    game::MarkThreatenedPieces(GamePlayer().SideToMove);
    if (!o.Lernmodus && GameEngine)
        if (TD3DTerrain* surface = game::BoardSurface()) surface->ClearMarks();

    const int speed = pgAnimSpeed->Position();
    brett2D_->SetAnimation(std::uint8_t(speed));
    // Animated sets get a quarter of the slider's value: 6 becomes 1.5, while static sets take 6
    // as it is.
    for (auto& figure : game::Figures)
        if (figure)
            figure->SetAnimSpeed(game::IsStaticPieceSet(o.SetFigW) ? float(speed)
                                                                   : float(speed) / 4);
    if (o.PhysicsOn)
        game::CreateScenePhysics();
    else
        game::DestroyScenePhysics();
    game::SnapFiguresToSquares(true);
    SetScreenCursor(0);

    const bool setup = bSetPos->Pressed();
    // The computer is asked to move only if its side is to move, no position is being set up and
    // it isn't thinking already. The network branch is reached only when this fails.
    if (game::Players[game::SideIndex].IsComputer && !setup && !game::IsComputerThinking()) {
        RedrawBoard2D();
        game::RequestComputerMove(false);
    } else if (game::NetworkGame) {
        // The label's colour is the side played here. A white label makes Black the remote player
        // and sends "0"; any other colour makes White remote and sends "1".
        const bool playsWhite = lbNetworkgame->Color() == White;
        white.IsRemote = !playsWhite;
        black.IsRemote = playsWhite;
        cbOptWhitePlayer->setEnabled(!white.IsRemote);
        cbOptBlackPlayer->setEnabled(!black.IsRemote);
        cbOptWhitePlayerChange();
        cbOptBlackPlayerChange();
        SendCommand(10, playsWhite ? "0" : "1");
        game::ShowWaitingForOpponent();
    }
    // A remote player decides the board's side first. Without one, the argument is false only for
    // a computer as White against a human as Black.
    if (white.IsRemote)
        SetBoardSide(false);
    else if (black.IsRemote)
        SetBoardSide(true);
    else
        SetBoardSide(!(white.IsComputer && !black.IsComputer));
    brett2D_->SetZiehenmoeglich(setup || game::IsLocalHumanSide(GamePlayer().SideToMove));
    pControl->setEnabled(true);
    // A press on a slider sets LeftDown, so the record is cleared here and no button counts as
    // held when play resumes.
    MouseState.LeftDown = MouseState.RightDown = MouseState.MiddleDown = false;
    game::UpdateBoardCoordinates();
}

// Swaps the sides offered for a network game, and only while hosting or in such a game. The hook
// may be unset, so it is tested before the call.
void TFMain::lbNetworkgameClick() {
    const bool hosting = ShellHooks().IsHosting && ShellHooks().IsHosting();
    if (!hosting && !game::NetworkGame) return;
    const int side = GamePlayer().SideToMove;
    // SideToMove is 1 for White and -1 for Black, while Players[0] is White. The move is the local
    // player's when the other side is remote.
    const bool mine =
        (side == 1 && game::Players[1].IsRemote) || (side == -1 && game::Players[0].IsRemote);
    if (!mine) {
        ShowNotice("Not your move");
        return;
    }
    // Only the label changes here; btOptionsCloseClick turns its colour into the remote flags and
    // tells the opponent.
    lbNetworkgame->SetColor(lbNetworkgame->Color() != White ? White : Black);
}
