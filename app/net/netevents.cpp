// The network events the game loop acts on: the opponent's move, a new game,
// the colour chosen, a chat text and a received game. All run under GameLock;
// whatever the peer sent is checked first and a bad event is dropped. A move
// is played only on the opponent's turn and when it is legal; else this
// machine's game goes to the peer, so that both agree again; so does it for
// a received game that the game loader refuses.
#include <QComboBox>
#include <QString>

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "app/engines/chessengine.h"
#include "app/gamefiles/gameloader.h"
#include "app/mainwindow.h"
#include "app/net/nethandover.h"
#include "app/net/netlimits.h"
#include "app/net/netline.h"
#include "app/shellhooks.h"
#include "app/shelllog.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "game/board3d.h"
#include "game/clock.h"
#include "game/messages.h"
#include "game/moves.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"

namespace {

constexpr TColor White = 0xFFFFFF;
constexpr TColor Black = 0x000000;

// The loop's messages: at height 30, the hide timer started, no glyph.
void NetMessage(const std::string& text, int size, TColor colour) {
    game::ShowCenterMessage(text, size, 30, colour, 0, 0, nullptr);
}

std::string MoveText(const TNetMove& m) {
    return std::to_string(m.From) + "," + std::to_string(m.To) + "," + std::to_string(m.Promotion);
}

// The promotion a move plays: only a pawn's move to the last rank promotes,
// to the piece the peer named (a queen when it named none) in the mover's
// colour; any other move is plain, whatever code came with it.
int PromotionOf(int mover, int to, int code) {
    const bool promotes = (mover == Pawn && to >= 91) || (mover == -Pawn && to <= 28);
    if (!promotes) return 0;
    int kind = std::abs(code);
    if (kind < Rook || kind > Queen) kind = Queen;
    return mover > 0 ? kind : -kind;
}

}  // namespace

void TFMain::HandleNetEvent() {
    if (!GameLock) return;
    std::lock_guard<TCriticalSection> lock(*GameLock);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (NetEvent == NetEventNone) {
            TNetLine line;
            if (!TakeNetLine(line)) break;
            HandOverNetLine(line);
        }
        // The turn passes in the next frame: a further move waits for it.
        if (HandleOneNetEvent()) break;
        if (std::chrono::steady_clock::now() - start >=
            std::chrono::milliseconds(NetEventsPerPassMs))
            break;
    }
}

bool TFMain::PlayNetMove() {
    const TNetMove m = NetMove;
    if (!IsValidNetMove(m)) {
        ShellLog("network move dropped: " + MoveText(m));
        return false;
    }
    TComputerPlayer& p = GamePlayer();
    const int mover = p.GameBoard[std::size_t(m.From)];
    const int promotion = PromotionOf(mover, m.To, m.Promotion);
    // Until the next frame has handed the turn over, the last mover is still
    // the side to move: no one's turn.
    const bool remoteTurn = !game::SideSwitched && game::Players[p.SideToMove == 1 ? 0 : 1].IsRemote;
    const bool ownPiece = p.SideToMove == 1 ? mover > 0 : mover < 0;
    std::string why;
    if (!remoteTurn)
        why = "not the opponent's turn";
    else if (!ownPiece)
        why = "no piece of the side to move";
    else if (!game::PlayMove(m.From, m.To, true, std::uint16_t(promotion)))
        why = "illegal in this position";
    if (why.empty()) {
        // The opponent's clock: White's when White is the remote side.
        if (NetClockSet) {
            const int side = game::Players[0].IsRemote ? 0 : 1;
            double& used = side == 0 ? game::WhiteTimeUsed : game::BlackTimeUsed;
            used = UsedTimeDays(NetClock);
            // Shown at once: the clock's text follows only a growing time.
            SetClockText(side, game::FormatClock(used));
        }
        if (!game::PlayMove(m.From, m.To, false, std::uint16_t(promotion)))
            why = "illegal in this position";
    }
    if (!why.empty()) {
        ShellLog("network move dropped (" + why + "): " + MoveText(m));
        // The peer takes this machine's position over.
        if (DeveloperBuild) NetMessage("Ungültiger Zug", 24, White);
        SendGameState();
        return false;
    }
    if (m.Promotion != 0 && promotion == 0)
        ShellLog("network move: the promotion code of a move that does not promote ignored: " +
                 MoveText(m));
    if (game::StatusTextId > -1) {
        if (GameEngine) GameEngine->FadeOutScreenText(game::StatusTextId);
        game::StatusTextId = -1;
    }
    game::TFigureMove move;
    move.From = m.From;
    move.To = m.To;
    // What the game recorded, not what the peer wrote.
    move.Promotion = game::CurrentMove.Promotion;
    if (!game::GameOptions.GrafikMode)
        game::MoveFigureOnBoards(move, true);
    else
        game::AnimateFigureMove(move, true);
    game::Board2DOverlayDirty = true;
    game::ShowCheck();
    game::NextPlayer();
    return true;
}

bool TFMain::HandleOneNetEvent() {
    bool changed = false;
    try {
        switch (NetEvent) {
            case NetEventMove:
                changed = PlayNetMove();
                break;
            case NetEventNewGame:
                changed = true;
                NetMessage("New game was started!", 24, White);
                game::NewGame();
                RedrawBoard2D();
                // White's pieces are dragged only where White is played.
                brett2D_->SetZiehenmoeglich(game::IsLocalHumanSide(GamePlayer().SideToMove));
                game::ShowWaitingForOpponent();
                game::MoveAnimating = false;
                break;
            case NetEventColour: {
                if (!IsValidNetColour(NetColour)) {
                    ShellLog("network colour dropped: " + std::to_string(NetColour));
                    break;
                }
                game::TPlayerInfo& white = game::Players[0];
                game::TPlayerInfo& black = game::Players[1];
                // NetColour 1: the opponent plays Black, White is ours; 0 the reverse.
                const bool oursWhite = NetColour == 1;
                game::TPlayerInfo& ours = oursWhite ? white : black;
                game::TPlayerInfo& theirs = oursWhite ? black : white;
                const TColor colour = oursWhite ? White : Black;
                ours.IsComputer = theirs.IsComputer;
                ours.EngineIndex = theirs.EngineIndex;
                theirs.IsComputer = false;
                theirs.EngineIndex = -1;
                theirs.IsRemote = true;
                ours.IsRemote = false;
                if (lbNetworkgame->Color() != colour)
                    NetMessage(oursWhite ? "Opponent chooses Black" : "Opponent chooses White", 24,
                               White);
                lbNetworkgame->SetColor(colour);
                lbNetworkgame->SetTransparent(false);
                SetBoardSide(oursWhite);
                brett2D_->SetZiehenmoeglich(game::IsLocalHumanSide(GamePlayer().SideToMove));
                cbOptWhitePlayer->setEnabled(!white.IsRemote);
                cbOptBlackPlayer->setEnabled(!black.IsRemote);
                cbOptWhitePlayerChange();
                cbOptBlackPlayerChange();
                game::ShowWaitingForOpponent();
                break;
            }
            case NetEventChat:
                ShellHooks().AddChatLine(NetText, 0x0000FF);
                break;
            case NetEventGameState: {
                std::string why;
                const auto state = ParseNetGameState(NetText, &why);
                if (!state) {
                    ShellLog("network game state dropped: " + why);
                    break;
                }
                QString shown;
                notation_->GetPGNText(shown);
                if (shown.toStdString() == state->Pgn) break;
                // Only a game the loader takes (a legal set-up, every move
                // legal, the size bounded); else the peer gets this one.
                std::string refused;
                if (!CheckGameText(state->Pgn, TGameTextUse::Whole, refused, true)) {
                    ShellLog("network game state dropped: " + refused);
                    SendGameState();
                    break;
                }
                NetMessage("A game/position has been loaded", 18, 0xF0CAA6);
                notation_->LoadPGN(QString::fromStdString(state->Pgn));
                game::SideIndex = std::int16_t(state->SideIndex);
                GamePlayer().SideToMove = std::int16_t(state->SideToMove);
                game::WhiteTimeUsed = UsedTimeDays(state->White);
                game::BlackTimeUsed = UsedTimeDays(state->Black);
                LoadGameFromPGN(state->Pgn);
                changed = true;
                game::GameActive = true;
                game::SendGameStateNext = false;
                notation_->setEnabled(game::IsLocalHumanSide(GamePlayer().SideToMove));
                for (game::TPlayerInfo& player : game::Players.Items)
                    if (player.IsComputer) {
                        player.IsComputer = false;
                        StopEngine(player.EngineIndex);
                    }
                break;
            }
            default:
                break;
        }
    } catch (const std::exception& e) {
        ShellLog(std::string("network event: ") + e.what());
        if (ShellHooks().IsHosting()) ShellHooks().LogLobbyError(e.what());
    }
    ResetNetEvent();
    return changed;
}
