#include "app/gamefiles/gameloader.h"

#include <QByteArray>
#include <QString>

#include "chess/notation/pgnencoding.h"
#include "chess/notation/pgnreader.h"

std::optional<TCheckedGame> CheckGameText(std::string_view bytes, TGameTextUse use, std::string& error,
                                          bool english) {
    error.clear();
    if (bytes.size() > MaxGameTextBytes) {
        error = english ? "The game text is longer than " + std::to_string(MaxGameTextBytes) + " bytes."
                        : "Der Partietext ist l\xC3\xA4nger als " + std::to_string(MaxGameTextBytes) +
                              " Bytes.";
        return std::nullopt;
    }
    const QString text = DecodePGNBytes(QByteArray(bytes.data(), qsizetype(bytes.size())));
    TPGNGame game;
    TPGNReadError failure;
    const bool read = ReadPGNGame(text, game, failure);
    if (!read) {
        error = PGNErrorText(failure, english).toStdString();
        // A refused set-up leaves no game to keep; any other failure keeps
        // the moves before it only when the caller takes part of a game.
        if (use == TGameTextUse::Whole || failure.Kind == TPGNErrorKind::BadPosition) return std::nullopt;
    }
    TCheckedGame checked;
    checked.Pgn = text.toStdString();
    checked.Plies = MainLineEnd(game, checked.Board, checked.State);
    checked.Error = error;
    return checked;
}
