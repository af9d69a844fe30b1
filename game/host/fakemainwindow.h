// A main window for tests and programs without the shell: it owns a real 2D
// board and notation control (hidden widgets; a QApplication must exist),
// keeps the state of the other controls, records what the game asks of it
// and answers from a script (dialog answers, button states, engine states).
// Its routines follow the shell's where the game relies on their effect
// (IsAutoPlay, the stop button, the 2D board's move, the search report).
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/host/mainwindowport.h"
#include "game/state.h"
#include "platform/vcl/vclbitmap.h"

namespace game {

class FakeMainWindow : public MainWindowPort {
public:
    FakeMainWindow();
    ~FakeMainWindow() override;
    FakeMainWindow(const FakeMainWindow&) = delete;
    FakeMainWindow& operator=(const FakeMainWindow&) = delete;

    // ---- MainWindowPort ----
    TBrett& Brett2D() override { return *board_; }
    TNotation& Notation() override { return *notation_; }
    bool ButtonDown(TButton button) override { return Buttons[button].Down; }
    void SetButtonDown(TButton button, bool down) override { Buttons[button].Down = down; }
    bool ButtonEnabled(TButton button) override { return Buttons[button].Enabled; }
    void SetButtonEnabled(TButton button, bool enabled) override {
        Buttons[button].Enabled = enabled;
    }
    bool ButtonVisible(TButton button) override { return Buttons[button].Visible; }
    void SetButtonVisible(TButton button, bool visible) override {
        Buttons[button].Visible = visible;
    }
    void SetSetupPanelVisible(bool visible) override { SetupPanelVisible = visible; }
    void ClearSetupPieceChoice() override;
    void SetSetupPieceButtonDown(int index, bool down) override;
    void SetSceneChooserIndex(int index) override { SceneChooserIndex = index; }
    void SetClockText(int side, const std::string& text) override;
    void ShowMessageLabel(TMessageLabelId id, const TMessageLabel& label) override;
    void HideMessageLabel(TMessageLabelId id) override { Labels[id].Visible = false; }
    bool MessageLabelVisible(TMessageLabelId id) override { return Labels[id].Visible; }
    void StartMessageTimer() override { MessageTimerOn = true; }
    bool MessageTimerRunning() override { return MessageTimerOn; }
    void SetMessageTimerInterval(int milliseconds) override { MessageTimerInterval = milliseconds; }
    int MoveSpeedPosition() override { return MoveSpeed; }
    int BrightnessPosition() override { return Brightness; }
    void SetBrightnessPosition(int position) override { Brightness = position; }
    int MoveHeight() override { return Zughoehe; }
    int ControlPanelWidth() override { return ControlPanelW; }
    void SetControlPanelWidth(int width) override { ControlPanelW = width; }
    void LayoutBoard2D() override { ++Board2DLayouts; }
    int Panel2DWidth() override { return Panel2DW; }
    int Panel2DHeight() override { return Panel2DH; }
    int View3DHeight() override { return ViewH; }
    int MainWindowWidth() override { return WindowW; }
    void CursorInMainWindow(int& x, int& y) override {
        x = CursorX;
        y = CursorY;
    }
    void SetScreenCursor(int cursor) override { ScreenCursor = cursor; }
    void RepaintControlPanel() override { ++ControlPanelRepaints; }
    const vcl::TBitmap* StatusGlyph(int index) override;
    bool EngineLogWindowExists() override { return EngineLogExists; }
    bool EngineLogWindowVisible() override { return EngineLogVisible; }
    void ClearEngineLog() override { ++EngineLogClears; }

    bool IsAutoPlay() override;
    bool QuitRequested() override { return Quit; }
    bool NoPanelOpen() override { return !PanelOpen; }
    void StopComputerPlayers() override;
    void StopClick() override;
    void RebuildFiguresFromBoard(bool force2D, bool rebuild3D) override;
    bool SaveGame(const std::string& name, const std::string& comment) override;
    void ProcessMessages() override;
    HWND SearchWindow() override { return searchWindow_; }
    // Counts, and runs UpdateBoardMirror as the shell's handler does.
    void MirrorBrettClick() override;

    int WandleUm(bool white) override;
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowWarning(const std::string& text) override { Warnings.push_back(text); }
    void FatalError(const std::string& text) override { FatalErrors.push_back(text); }
    bool AskWarningYesNo(const std::string& text) override;

    void EngineNewGame(int engine) override;
    bool EngineIsRunning(int engine) override;
    bool EngineIsThinking(int engine) override;
    void EngineRestart(int engine) override;
    void EngineSendPositionFEN(int engine, const std::string& fen) override;
    void EngineGo(int engine, int depth) override;
    const vcl::TBitmap* EngineLogo(int engine) override;

    void SendMove(const TFigureMove& move) override;
    void SendGameState() override { ++GameStatesSent; }

    // ---- The shell's handlers, for scripts ----
    // The 2D board's move-try: PlayMove (asking for a promotion), the
    // library learns the move, the move sound, NextPlayer. False when the
    // move is refused.
    bool Board2DMoveTry(int from, int to);
    // "e2e4" through Board2DMoveTry.
    bool Board2DMoveTry(const std::string& move);

    // ---- State and records ----
    struct TButtonState {
        bool Down = false;
        bool Enabled = true;
        bool Visible = true;
    };
    struct TLabelState {
        bool Visible = false;
        TMessageLabel Last;              // the last shown (its glyph pointer is not kept)
        vcl::TBitmap Picture;            // the label's picture from the last glyph
        std::vector<std::string> Shown;  // every caption shown, in order
    };
    struct TSentMove {
        TFigureMove Move;
        std::string Clock;  // the sender's used time
    };
    struct TEngineState {
        bool Running = false;
        bool Thinking = false;
        std::vector<std::string> Commands;  // "newgame", "restart", "fen ...", "go 5"
        vcl::TBitmap Logo;                  // empty: none
    };

    std::map<TButton, TButtonState> Buttons;
    std::map<TMessageLabelId, TLabelState> Labels;
    bool SetupPanelVisible = false;
    int SetupChoiceClears = 0;
    int SceneChooserIndex = -1;
    std::string ClockTexts[2];
    std::vector<std::string> ClockHistory[2];
    bool MessageTimerOn = false;
    int MessageTimerInterval = 2000;
    int MoveSpeed = 8;  // the slider's default setting
    int Brightness = 170;
    int Zughoehe = 1;  // pgZughoehe's default setting
    int ControlPanelW = 166;
    int Board2DLayouts = 0;
    int Panel2DW = 480, Panel2DH = 480, ViewH = 600, WindowW = 800;
    int CursorX = 400, CursorY = 300;
    int ScreenCursor = CursorDefault;
    int ControlPanelRepaints = 0;
    bool EngineLogExists = false, EngineLogVisible = false;
    int EngineLogClears = 0;
    bool Quit = false;
    bool PanelOpen = false;

    // Bitmap-list items by index (StatusGlyph); missing ones are null.
    std::map<int, vcl::TBitmap> Glyphs;

    // Answers of the promotion dialog, front first; when empty, 0 (closed).
    std::deque<int> PromotionAnswers;
    int PromotionDialogs = 0;
    // The next SaveGame calls succeed while true.
    bool SaveGameSucceeds = true;
    std::vector<std::string> SavedGames;
    std::vector<std::string> Messages, Warnings, FatalErrors;
    // Answers of the Yes/No warnings, front first; when empty, No.
    std::deque<bool> YesNoAnswers;
    std::vector<std::string> YesNoQuestions;
    // SetUpButtons' pressed states and their repaints.
    std::array<bool, 12> SetupButtonsDown{};
    int SetupButtonRepaints = 0;
    int MirrorBrettClicks = 0;
    std::vector<TSentMove> SentMoves;
    int GameStatesSent = 0;
    std::vector<TEngineState> Engines;
    int StopClicks = 0, StopComputerPlayersCalls = 0;
    int Rebuilds2D = 0, Rebuilds3D = 0;
    int MoveChanges = 0, Repetitions = 0, FiftyMoveRules = 0;
    int ProcessMessagesCalls = 0;
    // Runs at every ProcessMessages, after the events (scripts that act
    // while the game waits).
    std::function<void()> OnProcessMessages;

private:
    TEngineState* engine(int index);

    std::unique_ptr<TBrett> board_;
    std::unique_ptr<TNotation> notation_;
    HWND searchWindow_ = nullptr;
};

}  // namespace game
