/*
 * Lets the engine code reach the game and the main window through the EngineHost interface. The
 * calls pass on to the game's state or the window and nothing is cached here, so an answer is the
 * present one. BindEngineHost owns the single host and swaps it.
 */
#include "app/enginebinding.h"

#include <memory>

#include "app/engines/enginehost.h"
#include "app/mainwindow.h"
#include "app/widgets.h"
#include "chess/player.h"
#include "game/computer.h"
#include "game/messages.h"
#include "game/state.h"
#include "platform/base/pascal.h"

namespace {

class TShellEngineHost : public EngineHost {
public:
    explicit TShellEngineHost(TFMain& w) : w_(w) {}

    const TRedudebrett& GameBoard() const override { return GamePlayer().GameBoard; }
    int MoveCounter(int cell) const override { return CheckedAt(GamePlayer().MoveCounters, cell); }
    int EnPassantCell() const override { return GamePlayer().EnPassantByPly[0]; }
    int SideToMove() const override { return GamePlayer().SideToMove; }
    int SideIndex() const override { return game::SideIndex; }
    int SearchDepth() const override { return GamePlayer().SearchDepth; }
    int PlayerEngineIndex(int side) const override { return game::Players[side].EngineIndex; }
    void MakePlayerHuman(int side) override { game::Players[side].IsComputer = false; }
    // A reference, not a copy: EngineBestMove fills the record in place and then calls
    // FinishComputerMove, which is given no move of its own.
    TMoveRecord& ComputerMove() override { return GamePlayer().MoveStack[0]; }
    bool FinishComputerMove() override { return game::FinishEngineMove(); }
    void WaitAndRender(int ms) override { game::WaitAndRender(ms); }
    void SetWaitState(bool on) override { game::SetWaitState(on, "", 0xFFFFFF, nullptr); }
    void ShowCenterMessage(const std::string& text, int fontSize, TColor colour,
                           int seconds) override {
        game::ShowCenterMessage(text, fontSize, game::ViewHeight() / 2, colour, 0, seconds,
                                nullptr);
    }
    void StopComputerPlayers() override { w_.StopComputerPlayers(); }
    void HideStopButton() override { w_.btStop->hide(); }
    bool StatisticsButtonDown() const override { return w_.btStatistik->Down(); }

private:
    // Not owned: the window must outlive the host, or be unbound with BindEngineHost(nullptr)
    // first.
    TFMain& w_;
};

std::unique_ptr<TShellEngineHost> host;

}  // namespace

void BindEngineHost(TFMain* window) {
    // Unbound before it is freed, so GetEngineHost cannot hand out a dead host in between.
    SetEngineHost(nullptr);
    host.reset();
    if (!window) return;
    host = std::make_unique<TShellEngineHost>(*window);
    SetEngineHost(host.get());
}
