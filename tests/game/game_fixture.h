// The game without an engine on the fake main window: a fake clock that
// advances at each read, a fresh program folder with its own opening
// library, and the 2D loop (processEvents, UpdateGameFrame).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "chess/opening_library.h"
#include "game/clock.h"
#include "game/figure.h"
#include "game/host/fakemainwindow.h"

// Steady milliseconds that grow by Step at each read, and a time of day.
class TStepClock : public game::Clock {
public:
    std::int64_t Ms = 10'000'000;
    std::int64_t Step = 1;
    TDateTime StartOfDay = 0.5;  // the time of day at Ms = 10'000'000
    std::int64_t SteadyMilliseconds() override { return Ms += Step; }
    TDateTime TimeOfDay() override;
};

// A figure without a model that records its animations.
class TRecordingFigur : public game::TFigur {
public:
    TRecordingFigur(TBoardPos home, std::uint8_t kind, int colour);
    void PlayAnimation(std::uint8_t anim, float) override { Animations.push_back(anim); }
    void SetMoving(bool moving) { MoveRecord.Moving = moving; }
    std::vector<int> Animations;
};

// One library record: its moves (cells) and the record each leads to.
struct TLibraryLine {
    int From, To;
    std::uint16_t Next;
};
void WriteOpeningLibrary(const std::filesystem::path& folder,
                         const std::vector<std::vector<TLibraryLine>>& records);

// The one application of the tests, its widgets off screen.
void MakeOffscreenApplication();

class GameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // One pass of the 2D game loop.
    void Frame();
    // Passes until done() or the wall-clock limit; False at the limit.
    bool RunUntil(const std::function<bool()>& done, int milliseconds = 20000);
    // Human moves ("e2e4") through the 2D board's move handler, each
    // followed by one pass; False at the first refused move.
    bool Play(std::initializer_list<const char*> moves);
    // Opens the library written into the program folder again.
    void UseLibrary(const std::vector<std::vector<TLibraryLine>>& records);
    // The notation's moves so far.
    int NotationMoves();
    const std::vector<std::string>& Shown(game::TMessageLabelId id) {
        return window->Labels[id].Shown;
    }
    bool WasShown(game::TMessageLabelId id, const std::string& text);

    std::filesystem::path folder;
    TStepClock clock;
    std::unique_ptr<game::FakeMainWindow> window;
};
