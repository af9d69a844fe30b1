// The main window's creation handler (the 27 steps of FormCreate) and its
// show handler, which starts the graphics through the splash window.
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QStandardItemModel>

#include "app/cursors.h"
#include "app/dmodul.h"
#include "app/enginebinding.h"
#include "app/engines/chessengine.h"
#include "app/engines/enginesearch.h"
#include "app/mainwindow.h"
#include "app/net/nethandover.h"
#include "app/services.h"
#include "app/shellsettings.h"
#include "app/splash.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/opening_library.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/global.h"
#include "engine3d/core/system.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"
#include "platform/base/registry.h"

namespace {

int QtScreenDepth() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 24;
}

TStartupSeams DefaultSeams() {
    TStartupSeams s;
    s.ScreenDepth = QtScreenDepth;
    s.CreateGameObjects = game::CreateGameObjects;
    return s;
}

std::string DepthName(int bits) {
    switch (bits) {
        case 1:
            return "2 Farben";
        case 4:
            return "16 Farben";
        case 8:
            return "256 Farben";
        default:
            return "";
    }
}

QRect ScreenRect() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1280, 1024);
}

void FillList(QComboBox* list, std::initializer_list<const char*> items) {
    for (const char* item : items) list->addItem(QString::fromUtf8(item));
}

// The files of one pattern in the program folder's "Music" folder; FindFiles
// leaves its list as it was when nothing matches, so each starts empty.
void AddMusic(QComboBox* list, const char* pattern) {
    TStringArray names;
    if (FindFiles(ProgramFolder + "/Music/" + pattern, names) <= 0) return;
    for (const std::string& name : names) list->addItem(QString::fromStdString(name));
}

}  // namespace

TStartupSeams& StartupSeams() {
    static TStartupSeams seams = DefaultSeams();
    return seams;
}

void ResetStartupSeams() {
    StartupSeams() = DefaultSeams();
}

void TFMain::FormCreate() {
    game::SetMainWindow(this);
    BindEngineHost(this);

    // 1. The DirectX check and the program folder on which every path rests.
    CheckDirectXAndSetFolder();
    if (!StartupSeams().ProgramFolder.empty()) ProgramFolder = StartupSeams().ProgramFolder;
    // The opening library's state: its file in the program folder.
    OpeningLibrary() = TOpeningLibrary(ProgramFolder);

    // 2. The splash, painted at once.
    if (!DeveloperBuild) {
        Splash = new TFSplash(*this);
        Splash->show();
        Splash->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    // 3. The four cursors.
    LoadCursors();

    // 4.
    hide();
    QuitFlag = true;
    lbVersion->setText("Version 4.31");

    // 5. Colour depth.
    const int depth = StartupSeams().ScreenDepth ? StartupSeams().ScreenDepth() : 24;
    if (depth < 16) {
        ShowNotice(
            "Das Spiel benötigt mind. 16-bit (High Color) Farbtiefe, gegenwärtig ist nur "
            "eine Farbtiefe von " +
            std::to_string(depth) + "-bit (" + DepthName(depth) +
            ") eingestellt! Bitte ändern Sie die Farbtiefe und starten Sie das Spiel neu.");
        showMinimized();
        hide();
        if (Splash) Splash->hide();
        QCoreApplication::quit();
        return;
    }

    // 6.
    setWindowTitle("Quendal 4.31");

    // 7. The engines of the engine folder.
    SearchEngines("Engines\\");
    for (std::size_t i = 0; i < EngineFiles.size(); ++i) {
        if (Splash) Splash->SetStatus("Looking for chess engines: " + EngineFiles[i]);
        RegisterEngine(int(i));
    }
    EngineFiles.clear();

    // 8. The player lists and the engines' callbacks.
    for (QComboBox* list : {cbOptWhitePlayer, cbOptBlackPlayer}) {
        list->addItem("Player");
        list->addItem("Quendal standard");
        for (const auto& engine : Engines)
            list->addItem(QString::fromStdString(engine->EngineName));
    }
    for (const auto& engine : Engines) {
        engine->OnBestMove = EngineBestMove;
        engine->OnMessage = EngineMessage;
    }

    // 9. Strengths, board designs, piece sets and materials.
    for (QComboBox* list : {cbStrengthWhite, cbStrengthBlack})
        for (int level = 1; level <= 9; ++level) list->addItem(QString::number(level));
    FillList(cbDarstellungBrett, {"Klassisch", "Jaspa", "Holz Eiche", "Holz Nußbaum", "Metall",
                                  "Marmor Royal", "Marmor Petrol", "Stein", "Leder", "Dungeon",
                                  "Mittelalter", "Science Fiction", "Horror"});
    for (QComboBox* list : {cbFigurenSatzW, cbFigurenSatzS})
        FillList(list, {"Tallo", "Jaspa", "Klassisch", "Royal", "Ägypten", "Fantasy I(animiert)",
                        "Fantasy II(animiert)", "Mittelalter (animiert)",
                        "Science Fiction (animiert)", "Horror I(animiert)", "Horror II(animiert)"});
    FillList(cbDarstellungFigurenTex,
             {"Klassisch", "Jaspa", "Holz", "Holz alt", "Eisen", "Eisen modern", "Silber", "Gold",
              "Marmor", "Marmor gold", "Stein", "Stein rau", "Stein bunt", "Glas getönt",
              "Glas bunt", "Modern", "Kunststoff bunt"});

    // 10. The 2D board: no last-move display, the marking colour.
    brett2D_->SetClickMode(false);
    brett2D_->FrameColor = 0x0008DCF0;

    // 11.
    SetUpButtons = {bSetWB, bSetWT, bSetWL, bSetWS, bSetWD, bSetWK,
                    bSetSB, bSetST, bSetSL, bSetSS, bSetSD, bSetSK};

    // 12. The developer's controls and the border.
    if (!DeveloperBuild) {
        btOLib->hide();
        cbEnvMap->hide();
        setWindowFlag(Qt::FramelessWindowHint, true);
    } else {
        btOLib->show();
        cbEnvMap->show();
        cbEnvMap->addItem("Keine");
        TStringArray maps;
        if (FindFiles(ProgramFolder + "/Textures/*.dds", maps) > 0)
            for (const std::string& name : maps) cbEnvMap->addItem(QString::fromStdString(name));
    }

    // 13. Music.
    AddMusic(cbMusik, "*.mid");
    AddMusic(cbMusik, "*.mp3");
    AddMusic(cbMusik, "*.avi");
    if (cbMusik->count() > 0) cbMusik->setCurrentIndex(0);

    // 14. The whole screen.
    setGeometry(ScreenRect());
    AlignPanels();

    // 15.
    pOut->setCursor(Qt::PointingHandCursor);

    // 16. The settings; the firewall exception once.
    {
        TRegistry key;
        key.OpenKey(SettingsKey, true);
        StartupSettings() = ReadSettings(key, int(Engines.size()));
        AddFirewallExceptionOnce(key, StartupSettings(), ProgramFolder);
    }
    ApplySettings(*this, StartupSettings());

    // 17.
    game::GameOptions.GrafikMode = game::GameOptions.Environment != 0;

    // 18.
    NetStatusText = "Not started";
    lbNetworkgame->SetCaption(NetStatusText);

    // 19. The clocks at 0.
    pTWeiss->SetCaption(game::FormatClock(0));
    pTSchwarz->SetCaption(game::FormatClock(0));

    // 20. Notation height by the screen; the set-up panel by the control panel.
    const int notationHeight = ScreenRect().height() < 600 ? 100 : 200;
    notation_->SetBounds(notation_->x(), notation_->y(), notation_->width(), notationHeight);
    pSetFigures->resize(pSetFigures->width(), std::max(0, pControl->height() - 18));

    // 21. The command buttons under the notation.
    int top = notation_->y() + notation_->height() + 15;
    for (TButton3D* b : {btNeu, bSetPos, bOptionen, btFile, btSuggest}) {
        b->move(8, top);
        top += b->height();
    }

    // 22.
    CreateGameLock();
    ResetNetEvent();

    // 23. The lists show the settings.
    cbDarstellungBrett->setCurrentIndex(game::GameOptions.TexBrett);
    cbFigurenSatzW->setCurrentIndex(game::GameOptions.SetFigW);
    cbFigurenSatzS->setCurrentIndex(game::GameOptions.SetFigS);
    cbDarstellungFigurenTex->setCurrentIndex(game::GameOptions.TexFig);

    // 24. Hints.
    btMirrorBrett->setToolTip("Switches reflective board surface on/off");
    btReflexion->setToolTip("Switches reflections on pieces on/off");
    btSchatten->setToolTip("Shadows on/off");
    btAnimMD2->setToolTip("Switches animations on/off");
    btSchrift->setToolTip("Show/Hide board coordinates");
    btOpenLib->setToolTip("Computer tries to use the opening library where possible");
    btUseODE->setToolTip("Switches physics on/off");
    btLern->setToolTip("Shows possible fields and threatened pieces");
    cbBack->setToolTip("Choose a scene from the listbox");

    // 25. The search thread reports to the main window's message window; the
    // game makes a thread of its own for each computer move.

    // 26. Texts of the files panel.
    btLoad->setText("Load game");
    btDelete->setText("Delete game");
    btSave->setText("Save game");
    Label1->setText("Name");
    Label3->setText("Comment");
    Panel1->SetCaption("Double click on list entry to open a game");
    const char* sections[] = {"Nr.", "Player", "Source", "Year", "Event"};
    for (int i = 0; i < 5; ++i)
        HeaderControl->model()->setHeaderData(i, Qt::Horizontal, sections[i]);

    // 27.
    LayoutBoard2D();
    p2D->hide();
    startedUp_ = true;
}

void TFMain::FormShow() {
    if (Splash) PostMessage(Splash->Handle(), MsgStartGraphics, 0, 0);
    bExit->move(bExit->x(), pControl->height() - bExit->height() - 8);
    // The scene chooser shows the data module's previews.
    if (DModul)
        for (int i = 0; i < cbBack->count() && i < int(DModul->ScenePreviews.size()); ++i)
            cbBack->setItemIcon(i,
                                QIcon(QPixmap::fromImage(DModul->ScenePreviews[std::size_t(i)])));
}
