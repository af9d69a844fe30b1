// TFMain, the main window: the control panel, the 3D view panel pOut, the 2D
// view panel p2D and the overlay panels pOptionen and pFile, with every
// control under the name its form gives it (findChild finds them). The class
// is split by concern, one source file each:
//
//   mainwindow.cpp        creation, the window's events, the panels' places
//   form_controlpanel.cpp pControl: clocks, notation, command buttons, pSetFigures
//   form_views.cpp        pOut and p2D with the 2D board, its borders and labels
//   form_options.cpp      pOptionen: players, strengths, scene and display controls
//   form_files.cpp        pFile: saved games and the PGN game list
//   startup.cpp           FormCreate's steps and FormShow
//   graphicsstartup.cpp   GraphicsStartup
//   gameloop.cpp          GameLoop, its pass and ThinkThreadDone
//   netevents.cpp         the network events the loop acts on
//   mainwindow_port.cpp   game::MainWindowPort on the real widgets
//   sharedroutines.cpp    RedrawBoard2D, SetBoardSide, IsAutoPlay, ...
//   board2d_events.cpp    the 2D board's events
//   notationevents.cpp    the notation's move change
//   pgnimport.cpp         LoadGameFromPGN and the PGN mode of the files panel
//   savedgames.cpp        SaveGame and LoadSavedGame
//   filespanel.cpp        the files panel's list and handlers
//   positionsetup.cpp     the position set-up panel's handlers
//   options_players.cpp   the player lists' change handlers
//   options_panel.cpp     the options panel opened and closed
//   options_display.cpp   its scene, display, sound and music controls
//   layout2d.cpp          LayoutBoard2D, ApplyWindowedMode, btWindowedClick
//   shutdown.cpp          the close question and the shut-down
//   keyinput.cpp          AppMessage's key table, CloseFilePanel, NoPanelOpen
//   mouseinput.cpp        the mouse handlers and FormResize
//   gamecommands.cpp      the command buttons, the repetition question,
//                         SetNetworkMode
//   netplay.cpp           the host and join buttons, the connection events
//
// The panels' handlers that come later go into files of their own beside
// these (docs/shell.md).
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "app/gamefiles/gameloader.h"
#include "app/optionrules.h"
#include "chess/board.h"
#include "game/host/mainwindowport.h"
#include "platform/base/messages.h"
#include "platform/base/pascal.h"

class QComboBox;
class QWindow;
class QHeaderView;
class QLabel;
class QLineEdit;
class QListWidget;
class QStandardItemModel;
class GLWindow;
class TBrett;
class TNotation;
class TPGN;
class TCaptionPanel;
class TImageBox;
class TGlyphLabel;
class TProgressSlider;
class TSpeedButton;
class TButton3D;
class TFSplash;
struct TBoardSetupState;
struct TEventData;

// The label of the network area: a background colour (the colour this PC
// plays in a network game) that is shown only while it is opaque.
class TColorLabel;

// ---- Main-window globals ----------------------------------------------------------

class TFMain;
extern TFMain* MainForm;
// True during start-up (a close request closes at once) and after the quit
// was confirmed; False while the game loop runs.
extern bool QuitFlag;
// The window the network threads and the search thread report to.
extern HWND MainWindowHandle;
// The twelve piece buttons of the set-up panel: White pawn, rook, bishop,
// knight, queen, king, then Black in the same order.
extern std::array<TSpeedButton*, 12> SetUpButtons;
extern bool Layout2DPending;
extern bool Resize3DPending;
// The frame rate last measured (Round(1 / SmoothFrameTime)).
extern std::int32_t FPS;
// The position set-up: active, the chosen piece, a piece button was used;
// the 2D board reads them through BoardSetupState.
extern TBoardSetupState BoardSetupState;
extern bool& SetupActive;
extern std::int8_t& SetupPiece;
extern bool& SetupTouched;
// The text of the network label lbNetworkgame.
extern std::string NetStatusText;

// What start-up takes from the machine; tests replace them.
struct TStartupSeams {
    // The screen's colour depth in bits (QScreen's depth by default).
    std::function<int()> ScreenDepth;
    // The game's object creation (game::CreateGameObjects by default).
    std::function<bool()> CreateGameObjects;
    // Program folder to use in place of the program's own ("" keeps it).
    std::string ProgramFolder;
};
TStartupSeams& StartupSeams();
void ResetStartupSeams();

class TFMain : public QWidget, public game::MainWindowPort {
public:
    // Builds the form and runs FormCreate.
    TFMain();
    ~TFMain() override;
    TFMain(const TFMain&) = delete;
    TFMain& operator=(const TFMain&) = delete;

    // ---- Start-up (startup.cpp, graphicsstartup.cpp) ----
    // False when start-up stopped (colour depth): the program ends.
    bool StartedUp() const { return startedUp_; }
    // The shut-down has run.
    bool Closed() const { return closed_; }
    bool GraphicsStartup();
    // The splash window while it exists.
    TFSplash* Splash = nullptr;

    // ---- The game loop (gameloop.cpp) ----
    void GameLoop();
    // One pass: messages, the network event, a frame or the 2D step.
    void GameLoopPass();
    bool GameLoopRunning() const { return loopRunning_; }
    // A handler for a window message of MainWindowHandle (MsgSearchDone,
    // MsgNetConnectionState, MsgNetLinePending, MsgPingsDone, ...).
    void SetMessageHandler(UINT message, std::function<void(WPARAM, LPARAM)> handler);
    void ThinkThreadDone();

    // ---- Keyboard, mouse and window size (keyinput.cpp, mouseinput.cpp) ----
    // The application's message event after start-up: the key table, for
    // the main window's messages while it is the active window.
    void AppMessage(TMsg& msg, bool& handled);
    // Hides pFile, releases btFile, enables pControl, releases the mouse
    // record's left and right buttons.
    void CloseFilePanel();
    // The keyboard back to the game view (a panel closed).
    void FocusGameView();
    // Neither pOptionen, pFile nor the help window is visible.
    bool NoPanelOpen() override;
    // The form's mouse handlers; FormMouseMove takes the point in the main
    // window's client coordinates.
    void FormMouseDown(Qt::MouseButton button);
    void FormMouseUp(Qt::MouseButton button);
    void FormMouseMove(QPoint point);
    void FormMouseWheel(int delta);
    void FormCanResize();
    void FormResize();
    // bExit 8 pixels above pControl's bottom, never over btSuggest.
    void PlaceExitButton();
    // The engine's window in pOut sends its mouse to the form's handlers.
    void WatchView3DMouse(QWindow* view);
    void btWindowedClick();

    // ---- Game commands (gamecommands.cpp) ----
    void btNeuClick();
    void btSuggestClick();
    void btNotationClick();
    void btSavePicClick();
    void btHelpClick();
    void Notation3Repetition();
    void SetNetworkMode(bool active);
    // Where the board's pictures go: "Bilder" of the program folder, else of
    // the user's data folder.
    std::string PictureFolder() const;

    // ---- Network events (netevents.cpp) ----
    // Under GameLock: acts on the hand-over when it is set, then on the
    // queued lines in order for NetEventsPerPassMs at most, each set into
    // the hand-over and cleared after; a played move, a new game or a
    // received game ends the pass's share (the frame hands the turn over).
    void HandleNetEvent();
    // The event in the hand-over, which is cleared after; True when the
    // game changed.
    bool HandleOneNetEvent();
    // The opponent's move of the hand-over, when it is the opponent's turn
    // and the move legal; True when played.
    bool PlayNetMove();

    // ---- Network play (netplay.cpp) ----
    void btNTStartClick();
    void btNTConnectClick();
    // Connects to Host while btNTConnect is down, else leaves the game.
    void ConnectToHost(const std::string& host);
    // MsgNetConnectionState: 1 connected, 0 disconnected.
    void ConnectionStateChanged(WPARAM state);
    // MsgPingsDone: connects to the host chosen in the lobby, if any.
    void LobbyConnectRequest();

    // ---- Shared routines (sharedroutines.cpp and beside it) ----
    void RedrawBoard2D();
    void SetBoardSide(bool whiteAtBottom);
    void LoadBorderPictures(bool whiteAtBottom);
    void bt2DViewClick();
    void LayoutBoard2D() override;
    void ApplyWindowedMode();
    void cbOptWhitePlayerChange();
    void cbOptBlackPlayerChange();
    // ---- The options panel (options_panel.cpp) ----
    void bOptionenClick();
    void OpenOptionsPanel();
    void btOptionsCloseClick();
    void lbNetworkgameClick();
    // ---- Scene, display, sound and music (options_display.cpp) ----
    void cbDarstellungBrettChange();
    void cbFigurenSatzChange(TPieceList changed);
    void cbBackClick();
    void ApplyViewMode();
    void RefreshOptionControls();
    void btReflexionClick();
    void btSchattenClick();
    void btAnimMD2Click();
    void btSchriftClick();
    void btLernClick();
    void btOpenLibClick();
    void btUseODEClick();
    void btSoundOnClick();
    void btMusikOnClick();
    void cbMusikChange();
    void btStatistikClick();
    void cbEnvMapChange();
    void ApplyFigureSize();
    // After a slider moved.
    void pgVolumeSndChange();
    void pgVolumeMusicChange();
    void pgBrightnessChange();
    void Board2DMoveTry(TBrett* sender, bool& legal);
    void Brett2DMouseDown(int button, int x, int y);
    void Brett2DMouseUp(int button, int x, int y);
    void Brett2DMoveDone();
    void NotationMoveChange(const TZug& zug, const TRedudebrett& stellung);
    // False (with a notice, nothing changed) when the game loader refuses the text.
    bool LoadGameFromPGN(const std::string& pgnText, TGameTextUse use = TGameTextUse::Whole);
    // Places pOptionen and pFile in the area left of the control panel.
    void CentrePanel(QWidget* panel);

    // ---- Saved games, the files panel, PGN import (savedgames.cpp,
    // filespanel.cpp, pgnimport.cpp) ----
    // Loads <folder>/FileName (with its ".sav"); a damaged file changes nothing.
    void LoadSavedGame(const std::string& fileName);
    void ListGameFiles(const std::string& extension);
    void btFileClick();
    void btFileCloseClick();
    void btLoadClick();
    void lbFilesClick();
    void lbFilesDblClick();
    void btDeleteClick();
    void btSaveClick();
    void btPGNClick();
    // The game list shows the games of FileList entry K.
    void ChoosePGNFile(int k);
    void PGNPGNDrawItem(QWidget* control, const QRect& rect, const TEventData& header,
                        int gameIndex);
    void PGNPGNDblClick(const std::string& pgnGame);

    // ---- Position set-up (positionsetup.cpp) ----
    void bSetPosClick();
    void bSetFigureClick(TSpeedButton* sender);
    void bSetPosOkClick();
    void bSetPosCancelClick();

    // ---- game::MainWindowPort (mainwindow_port.cpp) ----
    TBrett& Brett2D() override { return *brett2D_; }
    TNotation& Notation() override { return *notation_; }
    bool ButtonDown(game::TButton button) override;
    void SetButtonDown(game::TButton button, bool down) override;
    bool ButtonEnabled(game::TButton button) override;
    void SetButtonEnabled(game::TButton button, bool enabled) override;
    bool ButtonVisible(game::TButton button) override;
    void SetButtonVisible(game::TButton button, bool visible) override;
    void SetSetupPanelVisible(bool visible) override;
    void ClearSetupPieceChoice() override;
    void SetSetupPieceButtonDown(int index, bool down) override;
    void SetSceneChooserIndex(int index) override;
    void SetClockText(int side, const std::string& text) override;
    void ShowMessageLabel(game::TMessageLabelId id, const game::TMessageLabel& label) override;
    void HideMessageLabel(game::TMessageLabelId id) override;
    bool MessageLabelVisible(game::TMessageLabelId id) override;
    void StartMessageTimer() override;
    bool MessageTimerRunning() override;
    void SetMessageTimerInterval(int milliseconds) override;
    int MoveSpeedPosition() override;
    int BrightnessPosition() override;
    void SetBrightnessPosition(int position) override;
    int MoveHeight() override;
    int ControlPanelWidth() override;
    void SetControlPanelWidth(int width) override;
    int Panel2DWidth() override;
    int Panel2DHeight() override;
    int View3DHeight() override;
    int MainWindowWidth() override;
    void CursorInMainWindow(int& x, int& y) override;
    void SetScreenCursor(int cursor) override;
    void RepaintControlPanel() override;
    const vcl::TBitmap* StatusGlyph(int index) override;
    bool EngineLogWindowExists() override;
    bool EngineLogWindowVisible() override;
    void ClearEngineLog() override;
    bool IsAutoPlay() override;
    bool QuitRequested() override { return QuitFlag; }
    void StopComputerPlayers() override;
    void StopClick() override;
    void RebuildFiguresFromBoard(bool force2D, bool rebuild3D) override;
    bool SaveGame(const std::string& name, const std::string& comment) override;
    void ProcessMessages() override;
    HWND SearchWindow() override { return MainWindowHandle; }
    void MirrorBrettClick() override;
    int WandleUm(bool white) override;
    void ShowMessage(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void FatalError(const std::string& text) override;
    bool AskWarningYesNo(const std::string& text) override;
    void EngineNewGame(int engine) override;
    bool EngineIsRunning(int engine) override;
    bool EngineIsThinking(int engine) override;
    void EngineRestart(int engine) override;
    void EngineSendPositionFEN(int engine, const std::string& fen) override;
    void EngineGo(int engine, int depth) override;
    const vcl::TBitmap* EngineLogo(int engine) override;
    void SendMove(const game::TFigureMove& move) override;
    void SendGameState() override;

    // ---- The form's controls ----
    // Control panel.
    TCaptionPanel* pControl = nullptr;
    TCaptionPanel* pTWeiss = nullptr;
    TCaptionPanel* pTSchwarz = nullptr;
    TButton3D* btNeu = nullptr;
    TButton3D* bSetPos = nullptr;
    TButton3D* bOptionen = nullptr;
    TButton3D* btFile = nullptr;
    TButton3D* btSuggest = nullptr;
    TButton3D* bExit = nullptr;
    TSpeedButton* btNotation = nullptr;
    TSpeedButton* btSavePic = nullptr;
    TSpeedButton* btHelp = nullptr;
    TSpeedButton* btStop = nullptr;
    // Set-up panel.
    TCaptionPanel* pSetFigures = nullptr;
    TSpeedButton* bSetWK = nullptr;
    TSpeedButton* bSetWD = nullptr;
    TSpeedButton* bSetWT = nullptr;
    TSpeedButton* bSetWS = nullptr;
    TSpeedButton* bSetWL = nullptr;
    TSpeedButton* bSetWB = nullptr;
    TSpeedButton* bSetSK = nullptr;
    TSpeedButton* bSetSD = nullptr;
    TSpeedButton* bSetST = nullptr;
    TSpeedButton* bSetSS = nullptr;
    TSpeedButton* bSetSL = nullptr;
    TSpeedButton* bSetSB = nullptr;
    TSpeedButton* btWeiss = nullptr;
    TSpeedButton* btSchwarz = nullptr;
    TButton3D* bSetPosOk = nullptr;
    TButton3D* bSetPosCancel = nullptr;
    // Views.
    TCaptionPanel* pOut = nullptr;
    QWidget* pOutContainer = nullptr;  // the engine's window inside pOut
    GLWindow* OutWindow = nullptr;
    TCaptionPanel* p2D = nullptr;
    TImageBox* ImgBorderO = nullptr;
    TImageBox* ImgBorderl = nullptr;
    TImageBox* ImgBorderR = nullptr;
    TImageBox* ImgBorderu = nullptr;
    TGlyphLabel* lb2DMessage = nullptr;
    TGlyphLabel* lb2DZugInfo = nullptr;
    // Options panel.
    TCaptionPanel* pOptionen = nullptr;
    QComboBox* cbOptWhitePlayer = nullptr;
    QComboBox* cbOptBlackPlayer = nullptr;
    QComboBox* cbStrengthWhite = nullptr;
    QComboBox* cbStrengthBlack = nullptr;
    TColorLabel* lbNetworkgame = nullptr;
    TSpeedButton* btNTStart = nullptr;
    TSpeedButton* btNTConnect = nullptr;
    QLineEdit* edNTNick = nullptr;
    TButton3D* btOptionsClose = nullptr;
    QLabel* lbVersion = nullptr;
    QComboBox* cbDarstellungBrett = nullptr;
    QComboBox* cbFigurenSatzW = nullptr;
    QComboBox* cbFigurenSatzS = nullptr;
    QComboBox* cbDarstellungFigurenTex = nullptr;
    QComboBox* cbMusik = nullptr;
    QComboBox* cbBack = nullptr;
    QComboBox* cbEnvMap = nullptr;
    TSpeedButton* btMirrorBrett = nullptr;
    TSpeedButton* btReflexion = nullptr;
    TSpeedButton* btSchatten = nullptr;
    TSpeedButton* btAnimMD2 = nullptr;
    TSpeedButton* btSchrift = nullptr;
    TSpeedButton* btLern = nullptr;
    TSpeedButton* btOpenLib = nullptr;
    TSpeedButton* btUseODE = nullptr;
    TSpeedButton* btWindowed = nullptr;
    TSpeedButton* btSoundOn = nullptr;
    TSpeedButton* btMusikOn = nullptr;
    TSpeedButton* btStatistik = nullptr;
    TSpeedButton* bt2DView = nullptr;
    TSpeedButton* btOLib = nullptr;
    TProgressSlider* pgVolumeSnd = nullptr;
    TProgressSlider* pgVolumeMusic = nullptr;
    TProgressSlider* pgAnimSpeed = nullptr;
    TProgressSlider* pgBrightness = nullptr;
    TProgressSlider* pgFigureSize = nullptr;
    TProgressSlider* pgZughoehe = nullptr;
    // Files panel.
    TCaptionPanel* pFile = nullptr;
    TButton3D* btFileClose = nullptr;
    TButton3D* btLoad = nullptr;
    TSpeedButton* btPGN = nullptr;
    TButton3D* btDelete = nullptr;
    TButton3D* btSave = nullptr;
    QListWidget* lbFiles = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QHeaderView* HeaderControl = nullptr;
    TCaptionPanel* Panel1 = nullptr;
    TPGN* PGN = nullptr;
    // Non-visual.
    QTimer Timer2DMsg;
    QTimer TStart;

    // The three bitmaps the game fills (board design and the two side
    // glyphs live in the game; this one is the shell's).
    vcl::TBitmap* BoardDesignBitmap = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControlPanel();
    void BuildSetupPanel();
    void BuildViews();
    void BuildOptionsPanel();
    void BuildFilePanel();
    void AlignPanels();
    void FormCreate();
    void FormShow();
    // The close question: False keeps the window open (asked while the loop
    // runs: "Quit Quendal?"; any answer but No sets QuitFlag).
    bool FormCloseQuery();
    // The shut-down: threads, network, engines, scene, lock, the settings.
    void FormClose();
    void CreateMessageWindowOfMain();
    void ConnectGameCommands();
    void ConnectFilePanel();
    void ConnectPositionSetup();
    void ConnectOptionsPanel();
    void ConnectNetworkPlay();
    // NetStatusText := Text, shown in lbNetworkgame.
    void ShowNetStatus(const std::string& text);
    void ConnectOptionControls();
    // Plays the chosen music file; False when none is chosen or it cannot
    // be played.
    bool PlayChosenMusic();
    void MusicRefused();
    // A colour's engine on closing the options panel: started when the list
    // chose another engine or the chosen one no longer runs.
    void ClosePlayerEngine(int side, int item);
    void InstallMouseInput();
    bool IsMainWindowMessage(const TMsg& msg) const;
    void KeyDown(std::uint16_t key);
    void KeyUp(std::uint16_t key);
    void Timer2DMsgTimer();
    QWidget* ButtonWidget(game::TButton button);

    TBrett* brett2D_ = nullptr;
    TNotation* notation_ = nullptr;
    bool startedUp_ = false;
    bool loopRunning_ = false;
    bool closed_ = false;
    QObject* mouseFilter_ = nullptr;
    std::map<UINT, std::function<void(WPARAM, LPARAM)>> messageHandlers_;
};
