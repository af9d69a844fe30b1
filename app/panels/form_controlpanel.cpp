// The form of the control panel pControl at the right edge: the two clock
// panels, the small command buttons, the notation, the main command buttons,
// the exit button, and the position set-up panel pSetFigures that covers them
// while a position is set up.
#include <QFont>
#include <QLabel>

#include <vector>

#include "app/mainwindow.h"
#include "app/widgets.h"
#include "chess/notation/notation.h"

namespace {

// With a margin of 8 pixels on both sides, 150 remain for the controls.
constexpr int PanelWidth = 166;

// Buttons of which at most one is down, and all may be up.
void MakeExclusive(const std::vector<TSpeedButton*>& group) {
    // The group is copied into each handler because the caller's vector is gone by the time a
    // button is pressed. With bSetWK down, pressing bSetWD fires toggled(true) and lowers bSetWK;
    // the toggled(false) this sends stops at the first test, so the handlers do not set each other
    // off endlessly.
    for (TSpeedButton* b : group)
        QObject::connect(b, &QToolButton::toggled, b, [b, group](bool on) {
            if (!on) return;
            for (TSpeedButton* other : group)
                if (other != b) other->setChecked(false);
        });
}

// DejaVu Sans carries the chess symbols U+2654 to U+265F that serve as button texts; 26 pixels fit
// the 44 pixel buttons.
QFont PieceFont() {
    QFont f("DejaVu Sans");
    f.setPixelSize(26);
    return f;
}

}  // namespace

// pControl has to be made and sized first: the other controls are its children, and bExit is
// placed from its height.
void TFMain::BuildControlPanel() {
    pControl = MakeControl<TCaptionPanel>(this, "pControl");
    pControl->SetColor(QColor(58, 74, 96));
    pControl->resize(PanelWidth, 600);

    QFont clockFont("Arial");
    clockFont.setPixelSize(16);
    clockFont.setBold(true);
    pTWeiss = MakeControl<TCaptionPanel>(pControl, "pTWeiss");
    pTSchwarz = MakeControl<TCaptionPanel>(pControl, "pTSchwarz");
    pTWeiss->setGeometry(8, 8, 150, 26);
    pTSchwarz->setGeometry(8, 38, 150, 26);
    for (TCaptionPanel* clock : {pTWeiss, pTSchwarz}) {
        clock->SetBevelOuter(vcl::TBevelCut::bvLowered);
        clock->CaptionFont = clockFont;
    }
    pTWeiss->SetColor(QColor(255, 255, 255));
    pTWeiss->CaptionColor = QColor(0, 0, 0);
    pTSchwarz->SetColor(QColor(0, 0, 0));
    pTSchwarz->CaptionColor = QColor(255, 255, 255);

    btNotation = MakeControl<TSpeedButton>(pControl, "btNotation", "PGN");
    btSavePic = MakeControl<TSpeedButton>(pControl, "btSavePic", "Bild");
    btHelp = MakeControl<TSpeedButton>(pControl, "btHelp", "?");
    btStop = MakeControl<TSpeedButton>(pControl, "btStop", "Stop");
    btNotation->setGeometry(8, 70, 48, 26);
    btSavePic->setGeometry(59, 70, 48, 26);
    btHelp->setGeometry(110, 70, 48, 26);
    // Both buttons take the same place, so only one of them can be shown at a time without
    // covering the other; btStop starts hidden.
    btStop->setGeometry(btSavePic->geometry());
    btSavePic->setToolTip("Aktuelle Stellung als Bild speichern");
    btStop->hide();

    notation_ = MakeControl<TNotation>(pControl, "Notation");
    notation_->SetBounds(4, 102, PanelWidth - 8, 200);
    notation_->OnMoveChange = [this](TNotation*, TZug zug, TRedudebrett stellung, bool) {
        NotationMoveChange(zug, stellung);
    };

    btNeu = MakeControl<TButton3D>(pControl, "btNeu", "Neues Spiel");
    bSetPos = MakeControl<TButton3D>(pControl, "bSetPos", "Stellung", true);
    bOptionen = MakeControl<TButton3D>(pControl, "bOptionen", "Optionen");
    btFile = MakeControl<TButton3D>(pControl, "btFile", "Dateien", true);
    btSuggest = MakeControl<TButton3D>(pControl, "btSuggest", "Zugvorschlag", true);
    bExit = MakeControl<TButton3D>(pControl, "bExit", "Beenden");
    for (TButton3D* b : {btNeu, bSetPos, bOptionen, btFile, btSuggest, bExit})
        b->resize(PanelWidth - 16, 30);
    // Of the six main buttons only this one gets its place here: 600 - 30 - 8 puts it at y 562,
    // which leaves 8 pixels below it.
    bExit->move(8, pControl->height() - bExit->height() - 8);

    // Built last so that pSetFigures lies above its siblings when it is shown, since Qt stacks
    // later children on top.
    BuildSetupPanel();
}

void TFMain::BuildSetupPanel() {
    pSetFigures = MakeControl<TCaptionPanel>(pControl, "pSetFigures");
    pSetFigures->setGeometry(4, 9, PanelWidth - 8, 582);
    pSetFigures->SetColor(QColor(74, 92, 118));
    pSetFigures->hide();

    // Button points to the TFMain member to fill. Code is the piece number kept in Tag: 1 pawn, 2
    // rook, 3 bishop, 4 knight, 5 queen, 6 king, negative for Black.
    struct TPieceButton {
        TSpeedButton** Button;
        const char* Name;
        const char* Glyph;
        int Code;
    };
    // White in the left column, Black in the right, king to pawn.
    const TPieceButton buttons[] = {
        {&bSetWK, "bSetWK", "\u2654", 6},  {&bSetWD, "bSetWD", "\u2655", 5},
        {&bSetWT, "bSetWT", "\u2656", 2},  {&bSetWS, "bSetWS", "\u2658", 4},
        {&bSetWL, "bSetWL", "\u2657", 3},  {&bSetWB, "bSetWB", "\u2659", 1},
        {&bSetSK, "bSetSK", "\u265A", -6}, {&bSetSD, "bSetSD", "\u265B", -5},
        {&bSetST, "bSetST", "\u265C", -2}, {&bSetSS, "bSetSS", "\u265E", -4},
        {&bSetSL, "bSetSL", "\u265D", -3}, {&bSetSB, "bSetSB", "\u265F", -1},
    };
    std::vector<TSpeedButton*> pieces;
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        const TPieceButton& b = buttons[i];
        TSpeedButton* button =
            MakeControl<TSpeedButton>(pSetFigures, b.Name, QString::fromUtf8(b.Glyph), true);
        button->Tag = b.Code;
        button->setFont(PieceFont());
        // The sign of the code picks the column and the place in the table picks the row, so each
        // colour needs its six entries together and in the same order. bSetSS is entry 9 with code
        // -4: column 1, row 3, at x 86 and y 158.
        const int column = b.Code > 0 ? 0 : 1, row = int(i % 6);
        button->setGeometry(22 + column * 64, 14 + row * 48, 44, 44);
        *b.Button = button;
        pieces.push_back(button);
    }
    MakeExclusive(pieces);

    QLabel* amZug = MakeControl<QLabel>(pSetFigures, "lbAmZug");
    amZug->setText("Am Zug");
    amZug->setGeometry(10, 310, 140, 18);
    btWeiss = MakeControl<TSpeedButton>(pSetFigures, "btWeiss", "Weiss", true);
    btSchwarz = MakeControl<TSpeedButton>(pSetFigures, "btSchwarz", "Schwarz", true);
    btWeiss->setGeometry(10, 330, 66, 26);
    btSchwarz->setGeometry(82, 330, 66, 26);
    MakeExclusive({btWeiss, btSchwarz});
    // Checked after MakeExclusive, so White is the side to move at first and the rule between the
    // two buttons already holds.
    btWeiss->setChecked(true);

    bSetPosOk = MakeControl<TButton3D>(pSetFigures, "bSetPosOk", "OK");
    bSetPosCancel = MakeControl<TButton3D>(pSetFigures, "bSetPosCancel", "Abbrechen");
    bSetPosOk->setGeometry(10, 370, 138, 30);
    bSetPosCancel->setGeometry(10, 404, 138, 30);
}
