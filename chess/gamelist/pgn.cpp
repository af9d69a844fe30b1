/*
 * Indexes a PGN file by byte offsets and shows its games as list rows, reading a game's text from
 * disk only when it is needed. Index feeds the file block by block to a TGameStartScanner, and
 * each start found closes the game before it. A row number is an index into items_, whose value is
 * in turn an index into entries_. The model knows only how many rows exist; the delegate has the
 * list draw each line, which refills the shared header_, so that header belongs to the game read
 * last. The file stays open after indexing because these later reads use it.
 */
#include "chess/gamelist/pgn.h"

#include <QAbstractListModel>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QStyledItemDelegate>

#include "chess/gamelist/gamestarts.h"
#include "platform/base/pascal.h"
#include "platform/vcl/vclcanvas.h"
#include "platform/vcl/vclcursor.h"

// The list's rows: the items published to the view so far (indexing adds
// items faster than the view needs to hear of them).
class TPGNModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : rows_;
    }
    QVariant data(const QModelIndex&, int) const override { return QVariant(); }
    // Rows can only be added here: a count that is not larger is ignored, and shrinking goes
    // through Reset. Qt wants the first and last new row inclusive, so growing from 3 to 5
    // announces rows 3 to 4.
    void Publish(int rows) {
        if (rows <= rows_) return;
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    }
    void Reset() {
        beginResetModel();
        rows_ = 0;
        endResetModel();
    }

private:
    int rows_ = 0;
};

// Lines are drawn by the owner's OnPGNDrawItem when it is assigned.
class TPGNDelegate : public QStyledItemDelegate {
public:
    explicit TPGNDelegate(TPGN* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Clear empties items_ before it resets the model, so a published row can briefly lie
        // beyond Count(). The test keeps ItemEntry, which throws on a bad index, from being
        // reached then.
        if (!list_->OnPGNDrawItem || index.row() >= list_->Count()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        list_->DrawItem(*painter, index.row(), option.rect,
                        option.state.testFlag(QStyle::State_Selected));
    }
    // Lines are as wide as the list's client area.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return QSize(list_->viewport()->width(), list_->MeasureItem(index.row()));
    }

private:
    TPGN* list_;
};

namespace {

// One handler is shared by all lists. As a local static it is constructed on first use, whatever
// the initialisation order of other globals.
TPGN::TMessageHandler& MessageHandler() {
    static TPGN::TMessageHandler handler;
    return handler;
}

void ShowError(const QString& message) {
    if (MessageHandler()) {
        MessageHandler()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok);
    box.exec();
}

}  // namespace

// An empty handler brings the message box back.
void TPGN::SetMessageHandler(TMessageHandler handler) {
    MessageHandler() = std::move(handler);
}

TPGN::TPGN(QWidget* parent) : QListView(parent), model_(std::make_unique<TPGNModel>()) {
    header_.OtherTags = &otherTags_;
    setModel(model_.get());
    setItemDelegate(new TPGNDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The model is a member and is destroyed before the QListView base, so the view lets go of it
// first.
TPGN::~TPGN() {
    setModel(nullptr);
    CloseFile();
}

void TPGN::SetItemHeight(int height) {
    if (height < 1 || height == itemHeight_) return;
    itemHeight_ = height;
    doItemsLayout();
}

// clearSelection leaves the current index in place, so a valid current row counts only if it is
// also selected.
int TPGN::ItemIndex() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel()->isSelected(current)) return -1;
    return current.row();
}

// The limit is the number of published rows, which during indexing can be lower than Count().
void TPGN::SetItemIndex(int item) {
    if (item < 0 || item >= model_->rowCount()) {
        clearSelection();
        return;
    }
    setCurrentIndex(model_->index(item));
}

// ---- Loading and indexing ------------------------------------------------------

void TPGN::LoadFile(const std::string& fileName) {
    // Index calls OnPGNTrace while it runs; a LoadFile made from that handler is ignored, as it
    // would replace the lists being filled.
    if (indexing_) return;
    // Loading the name already held does nothing unless the last indexing was cancelled; then it
    // starts again from the beginning of the file.
    if (!fileName_.empty() && SameText(fileName, fileName_)) {
        if (incomplete_) Index();
        return;
    }
    const QString name = QString::fromStdString(fileName);
    const QFileInfo info(name);
    if (fileName.empty()) {
        Clear();
        CloseFile();
        fileName_.clear();
        incomplete_ = false;
        return;
    }
    if (!info.exists()) {
        // Without a handler the missing file is created. A refusal returns before anything is
        // changed, so the present list stays. A new, empty file goes on to Index and gives an
        // empty list.
        bool create = true;
        if (BeforeCreatePGNFile) BeforeCreatePGNFile(this, fileName, create);
        if (!create) return;
        QFile created(name);
        if (!created.open(QIODevice::WriteOnly)) {
            ShowError(QStringLiteral("Cannot create the PGN file \"%1\": %2.")
                          .arg(name, created.errorString()));
            return;
        }
        created.close();
    } else if (!info.isFile()) {
        // Fail takes the name for its message from fileName_, so it is set first; Fail then clears
        // it together with the former list.
        fileName_ = fileName;
        Fail(QStringLiteral("it is not a file"));
        return;
    } else if (QFile probe(name); !probe.open(QIODevice::ReadOnly)) {
        // Unreadable: said so, rather than taken for a file of another kind.
        fileName_ = fileName;
        Fail(probe.errorString());
        return;
    } else if (!IsPGNFile(fileName)) {
        return;  // not a PGN file: ignored
    }
    fileName_ = fileName;
    Index();
}

// Rebuilds both lists from the file. The old file is closed before setFileName, which Qt does not
// allow on an open file. incomplete_ is set at the start and cleared only when the end of the file
// is reached or Fail runs.
void TPGN::Index() {
    vcl::TWaitCursor wait;
    cancel_ = cmNoCancel;
    TFilterRequestEvent heldFilter = std::move(OnFilterRequest);
    OnFilterRequest = nullptr;

    CloseFile();
    file_.setFileName(QString::fromStdString(fileName_));
    fileOpen_ = file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    indexing_ = true;
    incomplete_ = true;
    Clear();

    QString error = fileOpen_ ? QString() : file_.errorString();
    if (fileOpen_) {
        const std::int64_t blocks = file_.size() / BlockSize;
        std::vector<char> block(BlockSize);
        std::int64_t blocksRead = 0;
        int lastPercent = 0;
        // A game's end is known only when the next one starts, so previous holds the open game, -1
        // before the first. Starts at 0, 700 and 1500 in a file of 2000 bytes give 0 to 700 and
        // 700 to 1500 here, and 1500 to 2000 after the loop.
        std::int64_t previous = -1;
        TGameStartScanner scanner([&](std::int64_t start) {
            if (previous >= 0) AddGame(previous, start);
            previous = start;
        });
        while (cancel_ != cmCancel) {
            const qint64 n = file_.read(block.data(), BlockSize);
            if (n < 0) {
                error = file_.errorString();
                break;
            }
            if (n == 0) break;
            scanner.Feed(block.data(), static_cast<std::size_t>(n));
            ++blocksRead;
            // A file shorter than one block has blocks == 0, and the percentage then stays 0
            // instead of dividing by zero.
            const int percent = blocks == 0 ? 0 : static_cast<int>(blocksRead * 100 / blocks);
            // Rows are published and the owner called only beyond 50 games and when the percentage
            // has changed. The handler gets cancel_ by reference; setting it to cmCancel ends the
            // loop before the next read.
            if (entries_.size() > 50 && percent != lastPercent) {
                lastPercent = percent;
                PublishItems();
                if (OnPGNTrace) OnPGNTrace(this, percent, cancel_);
            }
        }
        // After a cancel the last open game is dropped, since its end was not reached, and
        // incomplete_ stays true.
        if (error.isEmpty() && cancel_ != cmCancel) {
            if (previous >= 0) AddGame(previous, scanner.BytesSeen());
            incomplete_ = false;
        }
    }

    OnFilterRequest = std::move(heldFilter);
    indexing_ = false;
    // With a measuring handler lines may differ in height, so the view must then ask for each one.
    setUniformItemSizes(!OnMeasureItem);
    lastGame_ = EntryCount() - 1;
    PublishItems();
    if (OnPGNTrace) OnPGNTrace(this, 0, cancel_);
    if (!error.isEmpty()) Fail(error);
    viewport()->update();
}

// The entry is stored before its header is read, because ReadGameHeader accepts only indices below
// EntryCount().
void TPGN::AddGame(std::int64_t start, std::int64_t end) {
    const int entry = EntryCount();
    entries_.push_back({entry, start, end});
    bool show = true;
    if (OnFilterRequest) {
        ReadGameHeader(entry);
        OnFilterRequest(this, header_, show);
    }
    if (show) items_.push_back(entry);
}

void TPGN::PublishItems() {
    model_->Publish(Count());
}

// The model is reset last, so the view asks again only when the vectors are empty.
void TPGN::Clear() {
    items_.clear();
    entries_.clear();
    entries_.shrink_to_fit();
    items_.shrink_to_fit();
    lastGame_ = -1;
    model_->Reset();
}

void TPGN::CloseFile() {
    if (file_.isOpen()) file_.close();
    fileOpen_ = false;
}

// A file that cannot be read leaves an empty list and no file.
void TPGN::Fail(const QString& what) {
    // The name is copied before fileName_ is cleared. The message comes last because a modal box
    // runs its own event loop, in which the list may be repainted.
    const QString name = QString::fromStdString(fileName_);
    Clear();
    CloseFile();
    fileName_.clear();
    incomplete_ = false;
    ShowError(QStringLiteral("Cannot read the PGN file \"%1\": %2.").arg(name, what));
}

// ---- Games ------------------------------------------------------------------------

namespace {

// At most `limit` bytes of a game, up to its first zero byte; the file
// position is kept.
bool ReadBytes(QFile& file, const TGameEntry& e, std::int64_t limit, std::string& bytes,
               bool& cut) {
    bytes.clear();
    std::int64_t length = e.End - e.Start;
    cut = length > limit;
    if (length <= 0) return true;
    length = std::min(length, limit);
    // Index reads the same QFile from front to back, so the position has to be put back or its
    // next block would come from the wrong place.
    const qint64 position = file.pos();
    bytes.resize(static_cast<std::size_t>(length));
    qint64 n = file.seek(e.Start) ? file.read(bytes.data(), length) : -1;
    file.seek(position);
    if (n < 0) {
        bytes.clear();
        return false;
    }
    // A read may return fewer bytes than asked for, for example when the file has become shorter;
    // the unread rest is dropped.
    bytes.resize(static_cast<std::size_t>(n));
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    return true;
}

}  // namespace

bool TPGN::ReadGameText(int entry, std::string& text) {
    text.clear();
    if (!fileOpen_ || entry < 0 || entry >= EntryCount()) return false;
    const TGameEntry& e = entries_[static_cast<std::size_t>(entry)];
    if (e.End - e.Start > MaxGameText) return false;
    std::string bytes;
    bool cut = false;
    if (!ReadBytes(file_, e, MaxGameText, bytes, cut)) return false;
    text = Trim(bytes);
    return true;
}

void TPGN::GetGame(int entry, int& gameNumber, std::string& text) {
    gameNumber = -1;
    text.clear();
    if (!fileOpen_ || entry < 0 || entry >= EntryCount()) return;
    // The result can be ignored: on failure the text is empty, and gameNumber then stays -1.
    ReadGameText(entry, text);
    if (!text.empty()) gameNumber = entries_[static_cast<std::size_t>(entry)].GameNumber;
}

// Fills header_ from the leading tag lines and stops at the first blank line or one without "[". A
// game that is unreadable, out of range or blank shows as "Error" and "..." instead of keeping the
// previous game's names.
void TPGN::ReadGameHeader(int entry) {
    ClearGameHeader(header_);
    std::string bytes;
    bool cut = false;
    if (fileOpen_ && entry >= 0 && entry < EntryCount())
        ReadBytes(file_, entries_[static_cast<std::size_t>(entry)], MaxHeaderText, bytes, cut);
    const std::string text = Trim(bytes);
    if (text.empty()) {
        header_.White = "Error";
        header_.Black = "...";
        return;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        // A last line without a line feed is used when the game simply ends there, but not when
        // the byte limit may have split it.
        if (lf == std::string_view::npos && cut) break;  // a line cut off by the limit
        const std::string line = Trim(rest.substr(0, lf));
        if (line.empty() || line[0] != '[') break;
        ParseTagLine(header_, line);
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
}

// ---- Drawing and choosing ------------------------------------------------------------

int TPGN::MeasureItem(int item) const {
    int height = itemHeight_;
    if (OnMeasureItem) OnMeasureItem(const_cast<TPGN*>(this), item, height);
    return height;
}

// Needs OnPGNDrawItem to be assigned, which the delegate checks. The header is read from disk at
// each paint, and colours and background are set before the handler draws.
void TPGN::DrawItem(QPainter& painter, int item, const QRect& rect, bool selected) {
    vcl::TCanvas canvas(painter);
    canvas.Brush.Color = selected ? palette().color(QPalette::Highlight) : vcl::clWindow;
    canvas.Font.Color = selected ? palette().color(QPalette::HighlightedText) : vcl::clBlack;
    canvas.FillRect(rect);
    const int entry = ItemEntry(item);
    ReadGameHeader(entry);
    canvas_ = &canvas;
    OnPGNDrawItem(this, item, rect, header_, entry);
    canvas_ = nullptr;
}

void TPGN::OpenSelected() {
    if (!OnPGNDblClick || !fileOpen_) return;
    const int item = ItemIndex();
    if (item < 0 || item >= Count()) return;
    int number = -1;
    // The inner block ends the wait cursor before the handler runs.
    std::string text;
    {
        vcl::TWaitCursor wait;
        GetGame(ItemEntry(item), number, text);
    }
    if (!text.empty() && number != -1) OnPGNDblClick(this, text, number);
}

void TPGN::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    OpenSelected();
}

void TPGN::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OpenSelected();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// ---- Conversions for the engine manager ----------------------------------------------

int SquareIndexOf(std::string_view text) {
    if (text.size() != 2) return -1;
    // Setting bit 0x20 turns "A" to "H" into lower case. "E4" becomes file e, rank 4: 3 * 8 + 4 =
    // 28.
    const char file = static_cast<char>(text[0] | 0x20);
    const char rank = text[1];
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return -1;
    return (rank - '1') * 8 + (file - 'a');
}

// The position in the string minus 6 is the code: "k" at 0 gives -6, "P" at 7 gives 1. The blank
// at 6 gives 0, the same as an unknown letter.
int PieceCodeOf(char letter) {
    constexpr std::string_view Letters = "kqnbrp PRBNQK";
    const std::size_t at = Letters.find(letter);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) - 6;
}
