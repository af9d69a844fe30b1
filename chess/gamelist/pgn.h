#pragma once
// TPGN, the game list of one PGN file: an owner-drawn list that indexes where
// each game starts (in blocks of 16384 bytes) without reading the file into
// memory; a game's header or text is read from the file when its line is
// drawn or the game is opened. Also the two conversions the engine manager
// uses: square name to square index, piece letter to piece code.

#include <QFile>
#include <QListView>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chess/pgn_header.h"

namespace vcl {
class TCanvas;
}
class TPGNModel;

enum TCancelMode { cmCancelDenied, cmNoCancel, cmCancel };

// One game of the file: its 0-based number, the offset of the "[" of its
// "[Event " line, and the start of the next game (or the file size).
struct TGameEntry {
    std::int32_t GameNumber = 0;
    std::int64_t Start = 0;
    std::int64_t End = 0;
};

class TPGN : public QListView {
public:
    static constexpr int BlockSize = 16384;
    // Longest game text that is read; longer "games" (a damaged file) read
    // as empty.
    static constexpr std::int64_t MaxGameText = 64 * 1024 * 1024;
    // The header is taken from the first bytes of a game only.
    static constexpr std::int64_t MaxHeaderText = 64 * 1024;

    using TPGNTraceEvent = std::function<void(TPGN* sender, int Percent, TCancelMode& CancelMode)>;
    using TPGNDblClickEvent =
        std::function<void(TPGN* sender, const std::string& PGNGame, int GameID)>;
    // Draws one line; the list's canvas is Canvas() while it runs.
    using TPGNDrawItemEvent = std::function<void(QWidget* Control, int Index, const QRect& Rect,
                                                 const TEventData& GameHeader, int GameIndex)>;
    using TFilterRequestEvent =
        std::function<void(TPGN* sender, const TEventData& GameHeader, bool& ShowThisGame)>;
    using TBeforeCreatePGNFileEvent =
        std::function<void(TPGN* sender, const std::string& FileName, bool& CreateNewPGNFile)>;
    using TMeasureItemEvent = std::function<void(QWidget* Control, int Index, int& Height)>;
    // Shows an error message; a message box unless replaced.
    using TMessageHandler = std::function<void(const QString& message)>;

    explicit TPGN(QWidget* parent = nullptr);
    ~TPGN() override;

    TPGNTraceEvent OnPGNTrace;
    TPGNDblClickEvent OnPGNDblClick;
    TPGNDrawItemEvent OnPGNDrawItem;
    TFilterRequestEvent OnFilterRequest;
    TBeforeCreatePGNFileEvent BeforeCreatePGNFile;
    TMeasureItemEvent OnMeasureItem;

    static void SetMessageHandler(TMessageHandler handler);

    // Indexes the file and lists its games. A file that cannot be read gives a
    // message and an empty list.
    void LoadFile(const std::string& fileName);
    // The game's bytes from its start to its end, trimmed; false (and empty)
    // when it cannot be read.
    bool ReadGameText(int entry, std::string& text);
    void GetGame(int entry, int& gameNumber, std::string& text);
    // Fills GameHeader() from the game's tag lines.
    void ReadGameHeader(int entry);
    const TEventData& GameHeader() const { return header_; }

    const std::string& FileName() const { return fileName_; }
    bool FileOpen() const { return fileOpen_; }
    bool Indexing() const { return indexing_; }
    bool IndexIncomplete() const { return incomplete_; }
    int LastGame() const { return lastGame_; }
    int EntryCount() const { return static_cast<int>(entries_.size()); }
    const TGameEntry& Entry(int entry) const {
        return entries_.at(static_cast<std::size_t>(entry));
    }
    // List items: each stands for one game entry.
    int Count() const { return static_cast<int>(items_.size()); }
    int ItemEntry(int item) const { return items_.at(static_cast<std::size_t>(item)); }
    int ItemIndex() const;  // the selected item, -1 for none
    void SetItemIndex(int item);

    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    // The canvas of the line being drawn; nullptr outside OnPGNDrawItem.
    vcl::TCanvas* Canvas() const { return canvas_; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TPGNDelegate;

    void Index();
    void AddGame(std::int64_t start, std::int64_t end);
    void Clear();
    void CloseFile();
    void PublishItems();
    void Fail(const QString& what);
    void OpenSelected();
    void DrawItem(QPainter& painter, int item, const QRect& rect, bool selected);
    int MeasureItem(int item) const;

    QFile file_;
    std::string fileName_;
    bool fileOpen_ = false;
    bool indexing_ = false;
    bool incomplete_ = false;
    TCancelMode cancel_ = cmNoCancel;
    std::vector<TGameEntry> entries_;
    std::vector<std::int32_t> items_;
    int lastGame_ = -1;
    TTagList otherTags_;
    TEventData header_;
    int itemHeight_ = 16;
    vcl::TCanvas* canvas_ = nullptr;
    std::unique_ptr<TPGNModel> model_;
};

// "a1".."h8" (any case) to 0..63; -1 for anything else.
int SquareIndexOf(std::string_view text);
// The piece code of a letter of "kqnbrp PRBNQK" (-6..6, blank 0); 0 when not found.
int PieceCodeOf(char letter);
