// The files panel pFile: the list of saved games (or of PGN files) of the
// saved-games folder, and loading, deleting and saving games with a name and
// a comment. A typed name never leaves the folder, and only a file of the
// current list is deleted.
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QListWidget>
#include <QLocale>

#include "app/cursors.h"
#include "app/panels/filespanel.h"
#include "app/mainwindow.h"
#include "app/gamefiles/savedgame.h"
#include "app/services.h"
#include "app/shelllog.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/gamelist/pgn.h"
#include "chess/player.h"
#include "chess/notation/notation.h"
#include "game/computer.h"
#include "game/figure_lookup.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"

// Rows of lbFiles and entries here run in the same order, so a row number serves as the index;
// SelectedEntry does the range check for the handlers.
std::vector<TFileInfo> FileList;

namespace {

void ButtonSound() {
    game::PlayGameSound(game::ButtonSound, true, false);
}

// The selected line when it has its FileList entry, else -1.
int SelectedEntry(const QListWidget* list) {
    // A row can stay current without being selected, so both are asked; otherwise the handlers
    // would act on a game that is not marked.
    const int k = list->currentRow();
    return k >= 0 && k < int(FileList.size()) && list->currentItem() &&
                   list->currentItem()->isSelected()
               ? k
               : -1;
}

}  // namespace

// Uses the widgets and notation_ directly, so the panel forms have to be built before it runs.
void TFMain::ConnectFilePanel() {
    QObject::connect(btFile, &QPushButton::clicked, this, [this] { btFileClick(); });
    QObject::connect(btFileClose, &QPushButton::clicked, this, [this] { btFileCloseClick(); });
    QObject::connect(btLoad, &QPushButton::clicked, this, [this] { btLoadClick(); });
    QObject::connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    QObject::connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    QObject::connect(btPGN, &QToolButton::clicked, this, [this] { btPGNClick(); });
    QObject::connect(lbFiles, &QListWidget::itemClicked, this, [this] { lbFilesClick(); });
    QObject::connect(lbFiles, &QListWidget::itemDoubleClicked, this, [this] { lbFilesDblClick(); });
    PGN->OnPGNDrawItem = [this](QWidget* control, int, const QRect& rect, const TEventData& header,
                                int gameIndex) {
        PGNPGNDrawItem(control, rect, header, gameIndex);
    };
    PGN->OnPGNDblClick = [this](TPGN*, const std::string& game, int) { PGNPGNDblClick(game); };
    // The game list's and the notation's errors (a file that cannot be read,
    // moves that do not parse) as the shell's notices.
    TPGN::SetMessageHandler([](const QString& text) { ShowNotice(text.toStdString()); });
    notation_->OnError = [](TNotation*, const QString& text) { ShowNotice(text.toStdString()); };
}

// Fills lbFiles and FileList together from the folder. The extension comes without its dot, and
// "sav" also shows the widgets for deleting, naming and saving. The state of btPGN is read here
// but not set, so it has to agree with the extension before the call.
void TFMain::ListGameFiles(const std::string& extension) {
    const bool saved = extension == "sav";
    btLoad->setText(saved ? "Load game" : "Import");
    QWidget* const savedOnly[] = {btDelete, Label1, Label3, Edit1, Edit2, btSave};
    for (QWidget* w : savedOnly) w->setVisible(saved);
    lbFiles->clear();
    setCursor(CursorShape(3));
    const QDir folder(QString::fromStdString(SavedGamesFolder()));
    // The name filter ignores case, so "*.sav" also finds "A.SAV", and the entries come sorted by
    // name.
    const QFileInfoList files = folder.entryInfoList({QString::fromStdString("*." + extension)},
                                                     QDir::Files | QDir::Hidden);
    // With no match lbFiles is empty while FileList stays as it was; SelectedEntry still gives -1
    // then, since an empty list has no current row.
    if (files.isEmpty()) return;
    FileList.clear();
    for (const QFileInfo& f : files) {
        TFileInfo info;
        info.Name = f.fileName().toStdString();
        info.Date = f.lastModified();
        // The comment is read for saved games only, from the first 256 bytes at most. A file that
        // does not open is still listed, with an empty comment.
        if (!btPGN->Down()) {
            QFile file(f.filePath());
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray head = file.read(256);
                info.Comment =
                    SavedGameComment(std::string_view(head.data(), std::size_t(head.size())));
            }
        }
        const QString date = QLocale::system().toString(info.Date.date(), QLocale::ShortFormat);
        lbFiles->addItem(QString::fromStdString(info.Name) + " : " + date + "    " +
                         QString::fromStdString(info.Comment));
        FileList.push_back(std::move(info));
    }
}

// Opens the panel unless a move is being animated, autoplay runs, the computer is thinking, or a
// network game has a remote player at SideIndex. The click has already changed the button, so a
// refusal must raise it again.
void TFMain::btFileClick() {
    ButtonSound();
    const bool refused = game::MoveAnimating || IsAutoPlay() || game::IsComputerThinking() ||
                         (game::NetworkGame && game::Players[game::SideIndex].IsRemote);
    if (refused) {
        btFile->SetPressed(false);
        return;
    }
    btPGN->SetDown(false);
    btLoad->show();
    lbFiles->show();
    ListGameFiles("sav");
    if (btFile->Pressed()) {
        CentrePanel(pFile);
        pFile->show();
        pFile->raise();
        pControl->setEnabled(false);
    } else {
        // The panel closes with its close button only.
        btFile->SetPressed(true);
    }
    Panel1->hide();
    PGN->hide();
    HeaderControl->hide();
}

void TFMain::btFileCloseClick() {
    ButtonSound();
    CloseFilePanel();
}

void TFMain::lbFilesClick() {
    if (btPGN->Down()) return;
    const int k = SelectedEntry(lbFiles);
    if (k < 0) return;
    const std::string& name = FileList[std::size_t(k)].Name;
    // Cuts the four characters of ".sav": "partie1.sav" has 11, so 7 remain. A name under four
    // characters gives an empty field instead of a length that wraps round.
    Edit1->setText(QString::fromStdString(name.substr(0, name.size() >= 4 ? name.size() - 4 : 0)));
}

void TFMain::btLoadClick() {
    ButtonSound();
    if (game::NetworkGame && !game::IsLocalHumanSide(GamePlayer().SideToMove)) return;
    const int k = SelectedEntry(lbFiles);
    if (k < 0) return;
    if (btPGN->Down()) {
        ChoosePGNFile(k);
        return;
    }
    LoadSavedGame(FileList[std::size_t(k)].Name);
    // Only the board and its borders turn here.
    const bool whiteAtBottom = !game::Players[0].IsComputer;
    // Equal values mean the board has to turn. A human in Players[0] gives whiteAtBottom true: if
    // Mirrored() is true as well, the board is toggled; if it is false, the board stays. With a
    // computer there it is the reverse.
    if (whiteAtBottom == Brett2D().Mirrored()) {
        Brett2D().ToggleMirror();
        LoadBorderPictures(whiteAtBottom);
    }
    CloseFilePanel();
}

void TFMain::lbFilesDblClick() {
    if (btPGN->Down()) {
        const int k = SelectedEntry(lbFiles);
        if (k >= 0) ChoosePGNFile(k);
        return;
    }
    btLoadClick();
}

void TFMain::btDeleteClick() {
    ButtonSound();
    const int k = SelectedEntry(lbFiles);
    if (k < 0) return;
    // A reference into FileList, which ListGameFiles clears, so name must not be used after the
    // list is rebuilt below.
    const std::string& name = FileList[std::size_t(k)].Name;
    const QDir folder(QString::fromStdString(SavedGamesFolder()));
    const QString path = folder.filePath(QString::fromStdString(name));
    // A name of the list, in the folder itself.
    if (name.find('/') != std::string::npos || !QFileInfo(path).isFile()) return;
    if (AskQuestion("", "Delete marked game?") != TAnswer::Yes) return;
    // A failed removal is only logged; the list is read anew from the folder, so the file then
    // shows up again.
    if (!QFile::remove(path)) ShellLog("the saved game " + name + " could not be deleted");
    ListGameFiles("sav");
}

// Checks the name, then asks about an existing file, then writes. Each early return leaves the
// panel open with both fields kept, so the user can correct them and try again; only a completed
// save closes it.
void TFMain::btSaveClick() {
    ButtonSound();
    // Cut before its first "." and kept inside the folder.
    const std::string name = CheckedSaveName(Edit1->text().toStdString());
    if (name.empty()) {
        ShowNotice("Please enter a name");
        return;
    }
    if (QFileInfo::exists(QString::fromStdString(SavedGamesFolder() + "/" + name + ".sav")) &&
        AskQuestion("File already exists", "Override existing game?") != TAnswer::Yes)
        return;
    // A name the file system cannot take (too long in bytes, say) or a
    // folder that cannot be written.
    if (!SaveGame(name, Edit2->text().toStdString())) {
        ShowNotice("Could not save game.");
        return;
    }
    btPGN->SetDown(false);
    ListGameFiles("sav");
    game::ShowCenterMessage("Game saved!", 16, game::ViewHeight() / 2, 0xFFC0C0, 0, 2, nullptr);
    CloseFilePanel();
}
