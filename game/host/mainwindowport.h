// What the game uses of the main window: its controls, routines, dialogs,
// the outside engines and the network senders. The shell's main window
// implements it; FakeMainWindow (fakemainwindow.h) records and scripts it for
// tests and programs without the shell. The game reaches the main window only
// through MainWindow().
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/messages.h"
#include "platform/base/pascal.h"

class TBrett;
class TNotation;

namespace vcl {
class TBitmap;
}

namespace game {

struct TFigureMove;

// Buttons whose state the game reads or sets.
enum class TButton {
    SetPos,       // bSetPos: position set-up (pressed)
    Stop,         // btStop
    Suggest,      // btSuggest: latching; pressed while a suggestion is shown
    AnimMD2,      // btAnimMD2: animated figures
    View2D,       // bt2DView: the 2D board over the 3D view
    MirrorBrett,  // btMirrorBrett
    Schatten,     // btSchatten: shadows
    Reflexion,    // btReflexion
    Statistik,    // btStatistik: the engine log window
};

// The two glyph labels over the 2D board panel.
enum class TMessageLabelId {
    ZugInfo,  // lb2DZugInfo: the status line of the 2D view
    Message,  // lb2DMessage: the centre message of the 2D view
};

struct TMessageLabel {
    std::string Caption;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int FontSize = 8;
    TColor Color = 0;
    TColor ShadowColor = 0;
    // Copied into the label's picture list (picture 1 for the status line,
    // 0 for the message); null leaves the label's picture as it is.
    const vcl::TBitmap* Glyph = nullptr;
};

// Screen cursors registered by the main window.
enum : int {
    CursorDefault = 0,
    CursorHand1 = 1,
    CursorHand2 = 2,
    CursorHand3 = 3,  // waiting
    CursorMove = 4,   // "lmove": edge scrolling
};

// Items of the data module's bitmap list used as status glyphs.
enum : int {
    GlyphWhite = 0,
    GlyphBlack = 1,
    GlyphLibrary = 4,
    GlyphBuiltIn = 5,
    GlyphNetworkWait = 6,
};

class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;

    // ---- Controls ----
    virtual TBrett& Brett2D() = 0;
    virtual TNotation& Notation() = 0;
    virtual bool ButtonDown(TButton button) = 0;
    virtual void SetButtonDown(TButton button, bool down) = 0;
    virtual bool ButtonEnabled(TButton button) = 0;
    virtual void SetButtonEnabled(TButton button, bool enabled) = 0;
    virtual bool ButtonVisible(TButton button) = 0;
    virtual void SetButtonVisible(TButton button, bool visible) = 0;
    // pSetFigures, the set-up piece panel.
    virtual void SetSetupPanelVisible(bool visible) = 0;
    // The shell's set-up piece choice (chosen flag and piece code).
    virtual void ClearSetupPieceChoice() = 0;
    // SetUpButtons: 0..5 White's pawn, rook, bishop, knight, queen, king,
    // 6..11 Black's; shown pressed or released and repainted.
    virtual void SetSetupPieceButtonDown(int index, bool down) = 0;
    // cbBack, the scene chooser.
    virtual void SetSceneChooserIndex(int index) = 0;
    // The clock panels pTWeiss (side 0) and pTSchwarz (side 1).
    virtual void SetClockText(int side, const std::string& text) = 0;
    // Shows the label, brought to the front.
    virtual void ShowMessageLabel(TMessageLabelId id, const TMessageLabel& label) = 0;
    virtual void HideMessageLabel(TMessageLabelId id) = 0;
    virtual bool MessageLabelVisible(TMessageLabelId id) = 0;
    // Timer2DMsg: it hides lb2DMessage when it fires (2000 ms).
    virtual void StartMessageTimer() = 0;
    virtual bool MessageTimerRunning() = 0;
    virtual void SetMessageTimerInterval(int milliseconds) = 0;
    // pgAnimSpeed ("Ziehgeschwindigkeit"): the slider's position, the move
    // speed the piece settings give the figures.
    virtual int MoveSpeedPosition() = 0;
    // pgBrightness, the brightness bar: its position.
    virtual int BrightnessPosition() = 0;
    virtual void SetBrightnessPosition(int position) = 0;
    // pgZughoehe ("Max. Zughöhe (3D)"): the user value 0..10, the move height.
    virtual int MoveHeight() = 0;
    // pControl, the control panel: its width; LayoutBoard2D fits the 2D
    // board and its borders into the 2D panel.
    virtual int ControlPanelWidth() = 0;
    virtual void SetControlPanelWidth(int width) = 0;
    virtual void LayoutBoard2D() = 0;
    // p2D, the 2D board panel.
    virtual int Panel2DWidth() = 0;
    virtual int Panel2DHeight() = 0;
    // pOut, the 3D view panel, and the main window (edge scrolling).
    virtual int View3DHeight() = 0;
    virtual int MainWindowWidth() = 0;
    virtual void CursorInMainWindow(int& x, int& y) = 0;
    virtual void SetScreenCursor(int cursor) = 0;
    // pControl: its pending repaint done now.
    virtual void RepaintControlPanel() = 0;
    // Item of the data module's BmpList; null when it has none.
    virtual const vcl::TBitmap* StatusGlyph(int index) = 0;
    // The engine log window.
    virtual bool EngineLogWindowExists() = 0;
    virtual bool EngineLogWindowVisible() = 0;
    virtual void ClearEngineLog() = 0;

    // ---- Routines ----
    // No local human decides the moves at the moment.
    virtual bool IsAutoPlay() = 0;
    // The quit flag: the main window is closing.
    virtual bool QuitRequested() = 0;
    // Neither the options panel, the saved-games panel nor the help window
    // is open; the 3D move input takes a click only then.
    virtual bool NoPanelOpen() = 0;
    virtual void StopComputerPlayers() = 0;
    // TFMain.btStopClick.
    virtual void StopClick() = 0;
    // force2D: the 2D board shows GameBoard; rebuild3D: the figures are
    // rebuilt from it.
    virtual void RebuildFiguresFromBoard(bool force2D, bool rebuild3D) = 0;
    // The saved game Name.sav in the program folder; False when writing fails.
    virtual bool SaveGame(const std::string& name, const std::string& comment) = 0;
    // The window messages are handled (user input, the network hand-over,
    // the search thread's report, engine output).
    virtual void ProcessMessages() = 0;
    // The window that the search thread reports to (MsgSearchDone); its
    // handler calls the game's SearchDone.
    virtual HWND SearchWindow() = 0;
    // TFMain.btMirrorBrettClick: the board mirror follows btMirrorBrett.
    virtual void MirrorBrettClick() = 0;

    // ---- Dialogs ----
    // The promotion dialog: 5, 2, 3 or 4 (negative for Black), 0 when closed.
    virtual int WandleUm(bool white) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void ShowWarning(const std::string& text) = 0;
    // A warning box with Yes and No; True for Yes.
    virtual bool AskWarningYesNo(const std::string& text) = 0;
    // A warning, after which the program ends.
    virtual void FatalError(const std::string& text) = 0;

    // ---- Outside engines (index into the shell's engine list) ----
    virtual void EngineNewGame(int engine) = 0;
    virtual bool EngineIsRunning(int engine) = 0;
    virtual bool EngineIsThinking(int engine) = 0;
    virtual void EngineRestart(int engine) = 0;
    virtual void EngineSendPositionFEN(int engine, const std::string& fen) = 0;
    virtual void EngineGo(int engine, int depth) = 0;
    // The engine's logo; null when it has none.
    virtual const vcl::TBitmap* EngineLogo(int engine) = 0;

    // ---- Network ----
    // From, To, Promotion and the sender's used time as one line.
    virtual void SendMove(const TFigureMove& move) = 0;
    // Network command 14 with the whole game state.
    virtual void SendGameState() = 0;
};

// The main window the game works; set by the shell (or a test) before the
// game runs.
MainWindowPort& MainWindow();
bool HasMainWindow();
void SetMainWindow(MainWindowPort* window);

}  // namespace game
