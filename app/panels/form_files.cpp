// The form of the files panel pFile, an overlay of the main window: the list
// of saved games with the name and comment fields and their buttons, and for
// the PGN import the header, the hint panel and the game list.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>

#include "app/mainwindow.h"
#include "app/widgets.h"
#include "chess/gamelist/pgn.h"

// Saved games and PGN import share one space: HeaderControl, PGN and Panel1 together span y 12 to
// 302, just as lbFiles does. The three start hidden, and code that shows them has to hide the
// list.
void TFMain::BuildFilePanel() {
    pFile = MakeControl<TCaptionPanel>(this, "pFile");
    pFile->SetColor(QColor(212, 208, 200));
    pFile->resize(560, 440);
    ShowsOverTheView(pFile);
    pFile->hide();
    QWidget* p = pFile;

    lbFiles = MakeControl<QListWidget>(p, "lbFiles");
    lbFiles->setGeometry(12, 12, 536, 290);

    HeaderControl = new QHeaderView(Qt::Horizontal, p);
    HeaderControl->setObjectName("HeaderControl");
    // The model has no rows and serves only for the five column titles. It must be set before the
    // loop, since resizeSection needs the sections to exist. HeaderControl owns it.
    auto* columns = new QStandardItemModel(0, 5, HeaderControl);
    HeaderControl->setModel(columns);
    HeaderControl->setGeometry(12, 12, 536, 20);
    // The widths add up to 480 of the header's 536 pixels.
    const int widths[] = {50, 200, 130, 50, 50};
    const char* titles[] = {"Nr.", "Spieler", "Quelle", "Jahr", "Erg."};
    for (int i = 0; i < 5; ++i) {
        columns->setHeaderData(i, Qt::Horizontal, QString::fromUtf8(titles[i]));
        HeaderControl->resizeSection(i, widths[i]);
    }
    HeaderControl->hide();
    PGN = MakeControl<TPGN>(p, "PGN");
    PGN->setGeometry(12, 32, 536, 250);
    PGN->hide();
    Panel1 = MakeControl<TCaptionPanel>(p, "Panel1");
    Panel1->setGeometry(12, 284, 536, 18);
    Panel1->SetCaption("Partie mit Doppelklick öffnen");
    Panel1->hide();

    Label1 = MakeControl<QLabel>(p, "Label1");
    Label1->setText("Name:");
    Label1->setGeometry(12, 312, 80, 20);
    Edit1 = MakeControl<QLineEdit>(p, "Edit1");
    Edit1->setGeometry(96, 312, 300, 22);
    Label3 = MakeControl<QLabel>(p, "Label3");
    Label3->setText("Kommentar:");
    Label3->setGeometry(12, 340, 80, 20);
    Edit2 = MakeControl<QLineEdit>(p, "Edit2");
    Edit2->setGeometry(96, 340, 300, 22);

    // This caption lasts only until the first ListGameFiles, which writes its own text on btLoad.
    btLoad = MakeControl<TButton3D>(p, "btLoad", "Partie laden");
    btLoad->setGeometry(12, 396, 124, 30);
    btDelete = MakeControl<TButton3D>(p, "btDelete", "Partie löschen");
    btDelete->setGeometry(140, 396, 124, 30);
    btSave = MakeControl<TButton3D>(p, "btSave", "Partie speichern");
    btSave->setGeometry(268, 396, 124, 30);
    // This toggle is the panel's mode: down for PGN files, up for saved games. ListGameFiles and
    // the click handlers of the list branch on it.
    btPGN = MakeControl<TSpeedButton>(p, "btPGN", "PGN", true);
    btPGN->setGeometry(404, 312, 60, 22);
    btFileClose = MakeControl<TButton3D>(p, "btFileClose", "Schließen");
    btFileClose->setGeometry(440, 396, 108, 30);
}
