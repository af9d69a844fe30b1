/*
 * Builds the protocol's text lines from the game's state and passes them to SendNetLine, whose
 * result is ignored here.
 */
#include "app/net/netsend.h"

#include <QString>

#include "app/mainwindow.h"
#include "app/net/nethandover.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "engine3d/core/geometry.h"
#include "game/state.h"

// The code is not padded, and ParseCommand expects two digits, so it must lie in 10..99. Code 10
// with payload "1" becomes "$101".
void SendCommand(std::uint8_t code, const std::string& payload) {
    SendNetLine("$" + std::to_string(code) + payload);
}

void SendMoveLine(const game::TFigureMove& move) {
    // The local side's clock: Black's when White is the opponent.
    const double used = game::Players[0].IsRemote ? game::BlackTimeUsed : game::WhiteTimeUsed;
    int hms[3];
    SplitUsedTime(used, hms);
    // A move from 85 to 65 at 12 minutes 7 seconds reads "85,65,0,0,12,7".
    SendNetLine(std::to_string(move.From) + "," + std::to_string(move.To) + "," +
                std::to_string(move.Promotion) + "," + std::to_string(hms[0]) + "," +
                std::to_string(hms[1]) + "," + std::to_string(hms[2]));
}

void SendGameStateLine() {
    if (!MainForm) return;
    QString pgn;
    MainForm->Notation().GetPGNText(pgn);
    TNetGameState s;
    // The state must stay on one text line; the receiver restores the breaks before it parses.
    s.Pgn = EncodeLineBreaks(pgn.toStdString());
    s.SideIndex = game::SideIndex;
    s.SideToMove = GamePlayer().SideToMove;
    SplitUsedTime(game::WhiteTimeUsed, s.White);
    SplitUsedTime(game::BlackTimeUsed, s.Black);
    SendCommand(14, NetGameStateText(s));
}
