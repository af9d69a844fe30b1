// SaveGame and LoadSavedGame: the game state to and from <name>.sav in the
// saved-games folder. A file is read whole and checked before anything of
// the game changes; it is written through a temporary file, so that a failed
// save leaves the old game as it was.
#include <QComboBox>
#include <QFile>
#include <QSaveFile>

#include "app/engines/chessengine.h"
#include "app/datafolder.h"
#include "app/panels/filespanel.h"
#include "app/mainwindow.h"
#include "app/gamefiles/gameloader.h"
#include "app/gamefiles/savedgame.h"
#include "app/services.h"
#include "app/shelllog.h"
#include "app/widgets.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "game/state.h"

std::string SavedGamesFolder() {
    // Trailing slashes go because callers add their own: "/data//" becomes "/data". The size test
    // keeps a lone "/" from becoming empty.
    std::string folder = WritableDataFolder("");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool TFMain::SaveGame(const std::string& name, const std::string& comment) {
    // A name passes if the check returns it unchanged, so "a.b" is refused, not shortened. Empty
    // is tested apart, since the check returns "" for it and the two would compare equal.
    if (name.empty() || CheckedSaveName(name) != name) {
        ShellLog("a save name that is no plain name was refused: " + name);
        return false;
    }
    // The counters come from the built-in player object, while side index, players and times come
    // from the game's globals; both must describe the same position.
    const TComputerPlayer& p = GamePlayer();
    TSavedGame g;
    g.Comment = comment;
    QString pgn;
    notation_->GetPGNText(pgn);
    g.PGN = pgn.toStdString();
    g.Players = game::Players.Items;
    g.SideIndex = game::SideIndex;
    g.SideToMove = p.SideToMove;
    g.InCheckFlag = p.InCheckFlag;
    g.SearchPly = p.SearchPly;
    g.EngineSide = p.EngineSide;
    g.MoveStackTop = p.MoveStackTop;
    for (std::size_t i = 0; i < g.MoveCounters.size(); ++i) g.MoveCounters[i] = p.MoveCounters[i];
    g.WhiteTimeUsed = game::WhiteTimeUsed;
    g.BlackTimeUsed = game::BlackTimeUsed;
    const std::string bytes = EncodeSavedGame(g);
    QSaveFile file(QString::fromStdString(SavedGamesFolder() + "/" + name + ".sav"));
    // The order counts: commit runs only after a full write and then puts the new file in place.
    // Leaving earlier drops the temporary file.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.commit()) {
        ShellLog("the saved game " + name + " could not be written");
        return false;
    }
    return true;
}

// Takes the name with its extension, unlike SaveGame. Up to the PGN check each failure returns
// with the current game unchanged.
void TFMain::LoadSavedGame(const std::string& fileName) {
    if (fileName.find('/') != std::string::npos) return;
    QFile file(QString::fromStdString(SavedGamesFolder() + "/" + fileName));
    if (!file.open(QIODevice::ReadOnly)) return;
    auto damaged = [&](const std::string& why) {
        ShellLog("the saved game " + fileName + " is damaged: " + why);
        ShowNotice("The saved game is damaged\n" + why);
    };
    const qint64 size = file.size();
    // Tested before readAll, so an oversized file is never loaded into memory.
    if (size > qint64(SavedGameFixedBytes) + SavedGameMaxPGN) {
        file.close();
        damaged("the file is " + std::to_string(size) + " bytes long");
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // The whole file is read into a scratch game and checked: its fields,
    // then its PGN through the game loader (every move legal, the set-up
    // possible). Only a file that passes replaces the current game.
    TSavedGame g;
    std::string why;
    const TSavedGameRead read = DecodeSavedGame(
        std::string_view(bytes.data(), std::size_t(bytes.size())), int(Engines.size()), g, why);
    if (read == TSavedGameRead::Damaged) {
        damaged(why);
        return;
    }
    // Castling is capitalised before the check, and the text loaded at the end is the checked
    // result, not the raw field.
    const std::optional<TCheckedGame> checked =
        CheckGameText(CapitalCastling(g.PGN), TGameTextUse::Whole, why);
    if (!checked) {
        damaged(why);
        return;
    }

    // From here on the running game is changed, and no step below returns early.
    bSetPos->SetPressed(false);
    pSetFigures->hide();
    FocusGameView();
    // A PGNOnly result skips this block: players, counters and times stay as they are, and just
    // the moves are loaded.
    if (read == TSavedGameRead::Complete) {
        if (game::NetworkGame) {
            // A network game keeps its current names and remote flags; the side to move in the
            // file merely stops being a computer. The index is 0 or 1, as Complete guarantees.
            game::Players[g.SideIndex].IsComputer = false;
        } else {
            // The whole records are copied for engine and level; names and remote flags are then
            // overwritten, since the loaded game is played locally.
            game::Players.Items = g.Players;
            game::Players[0].Name = "White";
            game::Players[1].Name = "Black";
            game::Players[0].IsRemote = game::Players[1].IsRemote = false;
            // Black wins if both are computers: the white box then gets 0 and the black box 1.
            // SetBoardSide gets false only for a white computer against a black human.
            const bool white = game::Players[0].IsComputer, black = game::Players[1].IsComputer;
            // An outside engine shows as the built-in player.
            cbOptWhitePlayer->setCurrentIndex(!black && white ? 1 : 0);
            cbOptBlackPlayer->setCurrentIndex(black ? 1 : 0);
            cbOptWhitePlayerChange();
            cbOptBlackPlayerChange();
            SetBoardSide(!(white && !black));
        }
        TComputerPlayer& p = GamePlayer();
        game::SideIndex = g.SideIndex;
        p.SideToMove = g.SideToMove;
        p.InCheckFlag = g.InCheckFlag;
        p.SearchPly = g.SearchPly;
        p.EngineSide = g.EngineSide;
        p.MoveStackTop = g.MoveStackTop;
        for (std::size_t i = 0; i < g.MoveCounters.size(); ++i)
            p.MoveCounters[i] = g.MoveCounters[i];
        game::WhiteTimeUsed = g.WhiteTimeUsed;
        game::BlackTimeUsed = g.BlackTimeUsed;
    }
    // Runs for both results, after the stored fields are in place.
    LoadGameFromPGN(checked->Pgn);
    game::GameActive = true;
    notation_->setEnabled(true);
    // Read after the PGN is loaded. 1 selects player 0 and -1 player 1; if that player is remote,
    // the switch flag is set.
    const int side = GamePlayer().SideToMove;
    if (game::NetworkGame && game::Players[side == 1 ? 0 : 1].IsRemote) game::SideSwitched = true;
}
