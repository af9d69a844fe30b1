// The form of the options panel pOptionen, an overlay of the main window:
// the player and strength lists, the network area, the board, piece-set,
// material, scene and music lists, the switch buttons and the six sliders.
// The lists are filled by the start-up; the handlers come with the panel.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/mainwindow.h"
#include "app/widgets.h"

namespace {

// Makes a bold caption that belongs to parent, so callers can ignore the returned pointer.
QLabel* Heading(QWidget* parent, const char* text, int x, int y, int w = 200) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(x, y, w, 18);
    // A copy is changed here, since font() gives a const reference; the label takes the bold font
    // only with setFont.
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

// Lays out two columns: lists and network area from x 12 to 250, switches and sliders from x 270
// to 544. The positions are fixed numbers, so a new row means moving everything below it by hand.
void TFMain::BuildOptionsPanel() {
    pOptionen = MakeControl<TCaptionPanel>(this, "pOptionen");
    pOptionen->SetColor(QColor(212, 208, 200));
    pOptionen->resize(560, 476);
    ShowsOverTheView(pOptionen);
    pOptionen->hide();
    QWidget* p = pOptionen;

    // Players and strengths.
    Heading(p, "Weiss", 12, 10);
    Heading(p, "Stufe", 192, 10, 60);
    cbOptWhitePlayer = MakeControl<QComboBox>(p, "cbOptWhitePlayer");
    cbOptWhitePlayer->setGeometry(12, 28, 172, 24);
    cbStrengthWhite = MakeControl<QComboBox>(p, "cbStrengthWhite");
    cbStrengthWhite->setGeometry(192, 28, 58, 24);
    Heading(p, "Schwarz", 12, 58);
    cbOptBlackPlayer = MakeControl<QComboBox>(p, "cbOptBlackPlayer");
    cbOptBlackPlayer->setGeometry(12, 76, 172, 24);
    cbStrengthBlack = MakeControl<QComboBox>(p, "cbStrengthBlack");
    cbStrengthBlack->setGeometry(192, 76, 58, 24);

    // Network game.
    Heading(p, "Netzwerkspiel", 12, 108);
    lbNetworkgame = MakeControl<TColorLabel>(p, "lbNetworkgame");
    lbNetworkgame->setGeometry(12, 126, 238, 44);
    // Two buttons of 116 pixels with 6 between them fill the column's 238; the two piece-set lists
    // below use the same split.
    btNTStart = MakeControl<TSpeedButton>(p, "btNTStart", "Spiel erstellen", true);
    btNTStart->setGeometry(12, 174, 116, 24);
    btNTConnect = MakeControl<TSpeedButton>(p, "btNTConnect", "Spiel beitreten", true);
    btNTConnect->setGeometry(134, 174, 116, 24);
    edNTNick = MakeControl<QLineEdit>(p, "edNTNick");
    edNTNick->setGeometry(12, 202, 238, 22);

    // Board, pieces, scene.
    Heading(p, "Brettlayout", 12, 232);
    cbDarstellungBrett = MakeControl<QComboBox>(p, "cbDarstellungBrett");
    cbDarstellungBrett->setGeometry(12, 250, 238, 24);
    Heading(p, "Figurensatz", 12, 280);
    cbFigurenSatzW = MakeControl<QComboBox>(p, "cbFigurenSatzW");
    cbFigurenSatzW->setGeometry(12, 298, 116, 24);
    cbFigurenSatzS = MakeControl<QComboBox>(p, "cbFigurenSatzS");
    cbFigurenSatzS->setGeometry(134, 298, 116, 24);
    Heading(p, "Figurenmaterial", 12, 328);
    cbDarstellungFigurenTex = MakeControl<QComboBox>(p, "cbDarstellungFigurenTex");
    cbDarstellungFigurenTex->setGeometry(12, 346, 238, 24);
    cbBack = MakeControl<QComboBox>(p, "cbBack");
    cbBack->setGeometry(12, 378, 238, 56);
    // The box is 56 pixels high for pictures of 48, which leaves 4 above and below. The twelve
    // empty items reserve the indexes 0 to 11, so a preview can be set by its scene number.
    cbBack->setIconSize(QSize(64, 48));
    // Item 0 the plain 2D view, item n scene n; only their previews show.
    for (int i = 0; i < 12; ++i) cbBack->addItem(QString());
    cbEnvMap = MakeControl<QComboBox>(p, "cbEnvMap");
    cbEnvMap->setGeometry(12, 438, 238, 24);

    // Switches, two columns.
    struct TSwitch {
        // Address of the TFMain member that receives the new button, so that one loop can fill
        // them all.
        TSpeedButton** Button;
        const char* Name;
        const char* Caption;
    };
    const TSwitch switches[] = {
        {&btMirrorBrett, "btMirrorBrett", "Brettspiegelung"},
        {&btReflexion, "btReflexion", "Figurenreflexionen"},
        {&btSchatten, "btSchatten", "Schatten"},
        {&btAnimMD2, "btAnimMD2", "Figurenanimation"},
        {&btSchrift, "btSchrift", "Brettbeschriftung"},
        {&btLern, "btLern", "Lernmodus"},
        {&btOpenLib, "btOpenLib", "Eröffnungsbibliothek"},
        {&btUseODE, "btUseODE", "Realistische Figuren"},
        {&btWindowed, "btWindowed", "Fenstermodus"},
        {&btSoundOn, "btSoundOn", "Soundeffekte"},
        {&btMusikOn, "btMusikOn", "Musik"},
        {&btStatistik, "btStatistik", "Statistikfenster"},
        {&bt2DView, "bt2DView", "2D-Brett"},
    };
    // Entries run left to right, then down: btSchatten is entry 2 and lands in column 0, row 1, at
    // x 270 and y 36. Reordering the table moves the buttons but does not change which member each
    // one fills.
    for (std::size_t i = 0; i < std::size(switches); ++i) {
        const TSwitch& s = switches[i];
        *s.Button = MakeControl<TSpeedButton>(p, s.Name, QString::fromUtf8(s.Caption), true);
        (*s.Button)->setGeometry(270 + int(i % 2) * 140, 10 + int(i / 2) * 26, 134, 22);
    }
    // The 13 switches leave the right half of the seventh row free, and btOLib takes it: 10 + 6 *
    // 26 gives y 166. A fourteenth switch would land on the same spot.
    btOLib = MakeControl<TSpeedButton>(p, "btOLib", "OLib");
    btOLib->setGeometry(410, 166, 134, 22);

    // Sliders under their captions.
    struct TSlider {
        TProgressSlider** Slider;
        const char* Name;
        const char* Caption;
        // Passed on when the slider is made; a range need not start at 0, as pgFigureSize with 8
        // to 14 shows.
        int Min, Max;
    };
    const TSlider sliders[] = {
        {&pgVolumeSnd, "pgVolumeSnd", "Lautstärke Soundeffekte", 0, 50},
        {&pgVolumeMusic, "pgVolumeMusic", "Lautstärke Musik", 0, 50},
        {&pgAnimSpeed, "pgAnimSpeed", "Ziehgeschwindigkeit", 1, 11},
        {&pgBrightness, "pgBrightness", "Helligkeit", 0, 200},
        {&pgFigureSize, "pgFigureSize", "Figurengröße (3D)", 8, 14},
        {&pgZughoehe, "pgZughoehe", "Max. Zughöhe (3D)", 0, 10},
    };
    for (std::size_t i = 0; i < std::size(sliders); ++i) {
        const TSlider& s = sliders[i];
        // Each step of 34 holds a caption of 16, a slider of 12 and a gap of 6. The sixth starts
        // at 368 and its slider ends at 396, so a seventh would collide with cbMusik at 402.
        const int y = 198 + int(i) * 34;
        auto* caption = new QLabel(QString::fromUtf8(s.Caption), p);
        caption->setGeometry(270, y, 274, 16);
        *s.Slider = MakeControl<TProgressSlider>(p, s.Name, s.Min, s.Max);
        (*s.Slider)->setGeometry(270, y + 16, 274, 12);
    }

    cbMusik = MakeControl<QComboBox>(p, "cbMusik");
    cbMusik->setGeometry(270, 402, 274, 24);

    lbVersion = MakeControl<QLabel>(p, "lbVersion");
    lbVersion->setGeometry(270, 444, 150, 20);
    btOptionsClose = MakeControl<TButton3D>(p, "btOptionsClose", "Schließen");
    btOptionsClose->setGeometry(436, 438, 108, 28);
}
