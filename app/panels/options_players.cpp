// The player lists' change handlers: a colour's strength list is enabled only
// for a computer player, and an outside engine's author shows as the hint.
#include <QComboBox>

#include "app/engines/chessengine.h"
#include "app/mainwindow.h"

namespace {

void PlayerChange(QComboBox* players, QComboBox* strength) {
    const int item = players->currentIndex();
    strength->setEnabled(item > 0);
    const int engine = item - 2;
    QString hint;
    if (engine >= 0 && engine < int(Engines.size()))
        hint = "Author: " + QString::fromStdString(Engines[std::size_t(engine)]->EngineAuthor);
    players->setToolTip(hint);
    strength->setToolTip(hint);
}

}  // namespace

void TFMain::cbOptWhitePlayerChange() {
    PlayerChange(cbOptWhitePlayer, cbStrengthWhite);
}

void TFMain::cbOptBlackPlayerChange() {
    PlayerChange(cbOptBlackPlayer, cbStrengthBlack);
}
