// Indexing PGN files: the entries of a multi-megabyte file, CR LF files,
// starts across block boundaries, progress reports, cancelling, lazy headers,
// missing, unreadable and non-PGN files, and files above 2 GB.

#include "pgn_fixture.h"

#include <QDir>
#include <QFile>

#include <fstream>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The reports the indexing must make for this text: after every block, when
// more than 50 games have entries and the percentage changed; then 0.
std::vector<int> ExpectedReports(const PgnBuilder& pgn) {
    const std::int64_t size = static_cast<std::int64_t>(pgn.Text().size());
    const std::int64_t blocks = size / TPGN::BlockSize;
    std::vector<int> reports;
    int last = 0;
    for (std::int64_t b = 1; (b - 1) * TPGN::BlockSize < size; ++b) {
        const std::int64_t read = std::min(size, b * TPGN::BlockSize);
        int found = 0;
        for (const WrittenGame& g : pgn.Games())
            if (g.start + 7 <= read) ++found;
        const int percent = blocks == 0 ? 0 : static_cast<int>(b * 100 / blocks);
        if (found - 1 > 50 && percent != last) {
            last = percent;
            reports.push_back(percent);
        }
    }
    reports.push_back(0);
    return reports;
}

}  // namespace

TEST_F(GameListTest, IndexesAMultiMegabyteFile) {
    const PgnBuilder pgn = ManyGames(4000);
    ASSERT_GT(pgn.Text().size(), 2'000'000u);
    list->LoadFile(pgn.Write(dir, "many.pgn"));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(list->FileOpen());
    EXPECT_FALSE(list->IndexIncomplete());
    ExpectIndex(pgn);
    EXPECT_EQ(percents, ExpectedReports(pgn));
    // Reports only once more than 50 games have entries, each percentage once.
    for (std::size_t i = 0; i + 1 < percents.size(); ++i) {
        EXPECT_GT(entriesAtReport[i], 50);
        if (i > 0) {
            EXPECT_GT(percents[i], percents[i - 1]);
        }
    }
    EXPECT_GE(percents.size(), 100u);
}

TEST_F(GameListTest, FortyNineGamesReportOnlyTheEnd) {
    const PgnBuilder pgn = ManyGames(49);
    ASSERT_GT(pgn.Text().size(), 2u * TPGN::BlockSize);
    list->LoadFile(pgn.Write(dir, "few.pgn"));
    ExpectIndex(pgn);
    EXPECT_EQ(percents, std::vector<int>{0});
}

TEST_F(GameListTest, OneGameRunsToTheEndOfTheFile) {
    PgnBuilder pgn;
    pgn.AddText("\xEF\xBB\xBF\n\n");  // a byte-order mark and blank lines first
    pgn.AddGame(1);
    list->LoadFile(pgn.Write(dir, "one.pgn"));
    ExpectIndex(pgn);
    EXPECT_EQ(list->Entry(0).Start, 5);
    std::string text;
    ASSERT_TRUE(list->ReadGameText(0, text));
    EXPECT_EQ(text, pgn.Text().substr(5, pgn.Text().size() - 5 - 2));  // trimmed
}

TEST_F(GameListTest, CrLfFilesIndexLikeLfFiles) {
    const PgnBuilder lf = ManyGames(300, "\n");
    const PgnBuilder crlf = ManyGames(300, "\r\n");
    TPGN other;
    other.LoadFile(lf.Write(dir, "lf.pgn"));
    list->LoadFile(crlf.Write(dir, "crlf.pgn"));
    ExpectIndex(crlf);
    ASSERT_EQ(other.EntryCount(), list->EntryCount());
    for (int i : {0, 1, 150, 299}) {
        list->ReadGameHeader(i);
        other.ReadGameHeader(i);
        const TEventData& a = list->GameHeader();
        const TEventData& b = other.GameHeader();
        EXPECT_EQ(a.White, b.White);
        EXPECT_EQ(a.Black, b.Black);
        EXPECT_EQ(a.Event, b.Event);
        EXPECT_EQ(a.Result, b.Result);
        EXPECT_EQ(a.Round, b.Round);
        EXPECT_EQ(a.OtherTags->Lines(), b.OtherTags->Lines());
        std::string ta, tb;
        list->ReadGameText(i, ta);
        other.ReadGameText(i, tb);
        std::erase(ta, '\r');
        EXPECT_EQ(ta, tb);
    }
}

TEST_F(GameListTest, GameStartsAcrossTheBlockBoundary) {
    // The second game's line feed at every position around the end of the
    // first block: its start is always found, at the "[".
    for (int lf = TPGN::BlockSize - 9; lf <= TPGN::BlockSize + 1; ++lf) {
        PgnBuilder pgn;
        pgn.AddGame(0, 100);
        pgn.AddText(std::string(lf - pgn.Text().size(), ' '));
        pgn.AddText("\n");
        pgn.AddGame(1);
        ASSERT_EQ(pgn.Games()[1].start, lf + 1);
        TPGN one;
        one.LoadFile(pgn.Write(dir, "boundary.pgn"));
        ASSERT_EQ(one.EntryCount(), 2) << "line feed at " << lf;
        EXPECT_EQ(one.Entry(1).Start, lf + 1) << "line feed at " << lf;
        one.ReadGameHeader(1);
        EXPECT_EQ(one.GameHeader().White, "White1");
    }
}

TEST_F(GameListTest, HeadersAreReadFromTheFileWhenAsked) {
    const PgnBuilder pgn = ManyGames(1000);
    const std::string path = pgn.Write(dir, "lazy.pgn");
    list->LoadFile(path);
    for (int n : {0, 1, 500, 999}) {
        const WrittenGame& g = pgn.Games()[n];
        list->ReadGameHeader(n);
        const TEventData& h = list->GameHeader();
        EXPECT_EQ(h.White, g.white);
        EXPECT_EQ(h.Black, g.black);
        EXPECT_EQ(h.Event, g.event);
        EXPECT_EQ(h.Site, g.site);
        EXPECT_EQ(h.Result, g.result);
        EXPECT_EQ(h.Year, g.year);
        EXPECT_EQ(h.Month, 3);
        EXPECT_EQ(h.Round, g.round);
        ASSERT_EQ(h.OtherTags->Count(), 1);
        EXPECT_EQ((*h.OtherTags)[0], "[Opening \"Test opening " + std::to_string(n) + "\"]");
    }
    // Change game 500's White in the file itself: the next read shows it.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::int64_t at =
        static_cast<std::int64_t>(pgn.Text().find("White500\"", pgn.Games()[500].start));
    f.seekp(at);
    f << "Wh1te500";
    f.close();
    list->ReadGameHeader(500);
    EXPECT_EQ(list->GameHeader().White, "Wh1te500");

    // Entries outside the index give the error header; GetGame gives nothing.
    list->ReadGameHeader(1000);
    EXPECT_EQ(list->GameHeader().White, "Error");
    EXPECT_EQ(list->GameHeader().Black, "...");
    int number = 7;
    std::string text = "x";
    list->GetGame(-1, number, text);
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(text.empty());
    list->GetGame(999, number, text);
    EXPECT_EQ(number, 999);
    EXPECT_EQ(text.substr(0, 7), "[Event ");
}

TEST_F(GameListTest, CancellingKeepsTheGamesFoundSoFar) {
    const PgnBuilder pgn = ManyGames(3000);
    const std::string path = pgn.Write(dir, "cancel.pgn");
    int cancelAt = 0;
    list->OnPGNTrace = [&](TPGN* sender, int percent, TCancelMode& mode) {
        percents.push_back(percent);
        if (percent == 10) {
            cancelAt = sender->EntryCount();
            mode = cmCancel;
        }
    };
    list->LoadFile(path);
    ASSERT_GT(cancelAt, 50);
    EXPECT_TRUE(list->IndexIncomplete());
    EXPECT_EQ(list->EntryCount(), cancelAt);
    EXPECT_EQ(list->Count(), cancelAt);
    EXPECT_EQ(list->LastGame(), cancelAt - 1);
    EXPECT_EQ(percents.back(), 0);
    for (int i = 0; i < cancelAt; ++i) EXPECT_EQ(list->Entry(i).Start, pgn.Games()[i].start);
    // The games found were more than those listed: the last one has no entry.
    EXPECT_LT(pgn.Games()[cancelAt].start + 7, 11 * std::int64_t(pgn.Text().size()) / 100);

    // Loading the same file again indexes it afresh, to the end.
    percents.clear();
    list->OnPGNTrace = nullptr;
    list->LoadFile(path);
    EXPECT_FALSE(list->IndexIncomplete());
    ExpectIndex(pgn);
}

TEST_F(GameListTest, SameNameAgainDoesNothingOnceComplete) {
    const PgnBuilder pgn = ManyGames(200);
    const std::string path = pgn.Write(dir, "Same.pgn");
    list->LoadFile(path);
    ASSERT_EQ(list->EntryCount(), 200);
    percents.clear();
    QFile::resize(QString::fromStdString(path), 0);
    std::string upper = path;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    list->LoadFile(upper);
    list->LoadFile(path);
    EXPECT_TRUE(percents.empty());
    EXPECT_EQ(list->EntryCount(), 200);
}

TEST_F(GameListTest, MissingFileIsCreatedOnlyWhenTheOwnerAgrees) {
    const PgnBuilder pgn = ManyGames(60);
    list->LoadFile(pgn.Write(dir, "first.pgn"));
    const std::string missing = dir.filePath("new.pgn").toStdString();
    std::vector<std::string> asked;
    bool answer = false;
    list->BeforeCreatePGNFile = [&](TPGN*, const std::string& name, bool& create) {
        EXPECT_TRUE(create);
        asked.push_back(name);
        create = answer;
    };
    list->LoadFile(missing);
    EXPECT_EQ(asked, std::vector<std::string>{missing});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
    EXPECT_EQ(list->EntryCount(), 60);

    answer = true;
    list->LoadFile(missing);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(missing)));
    EXPECT_EQ(QFileInfo(QString::fromStdString(missing)).size(), 0);
    EXPECT_EQ(list->EntryCount(), 0);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(list->FileOpen());
    EXPECT_EQ(list->FileName(), missing);
    EXPECT_TRUE(messages.empty());

    // A name that cannot be created: a clear message, the list as it was.
    list->LoadFile(dir.filePath("no/such/folder/x.pgn").toStdString());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("Cannot create the PGN file")) << messages[0].toStdString();
}

TEST_F(GameListTest, UnreadableAndForeignFiles) {
    const PgnBuilder pgn = ManyGames(60);
    const std::string good = pgn.Write(dir, "good.pgn");
    list->LoadFile(good);
    ASSERT_EQ(list->EntryCount(), 60);

    // Not a PGN file: ignored, the list stays.
    {
        std::ofstream out(dir.filePath("notes.txt").toStdString());
        for (int i = 0; i < 1200; ++i) out << "line " << i << "\n";
    }
    list->LoadFile(dir.filePath("notes.txt").toStdString());
    EXPECT_EQ(list->EntryCount(), 60);
    EXPECT_EQ(list->FileName(), good);
    EXPECT_TRUE(messages.empty());

    // A folder cannot be read: a clear message and an empty list.
    QDir(dir.path()).mkdir("folder.pgn");
    list->LoadFile(dir.filePath("folder.pgn").toStdString());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("Cannot read the PGN file")) << messages[0].toStdString();
    EXPECT_EQ(list->EntryCount(), 0);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(list->FileOpen());
    EXPECT_TRUE(list->FileName().empty());

    // The empty name clears the list.
    list->LoadFile(good);
    list->LoadFile("");
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(list->FileOpen());
}

// Root reads every file through the override capabilities; while this lives
// the calling thread (capabilities are per thread on Linux) holds them no
// more, so that root meets a file's permission bits like any other user.
class WithoutReadOverride {
public:
    WithoutReadOverride() {
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutReadOverride() {
        if (dropped_) syscall(SYS_capset, &header_, saved_);
    }
    bool Dropped() const { return dropped_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

TEST_F(GameListTest, FileWithoutReadPermission) {
    const PgnBuilder pgn = ManyGames(60);
    const std::string path = pgn.Write(dir, "locked.pgn");
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(path), QFileDevice::WriteOwner));
    const WithoutReadOverride asUser;
    ASSERT_TRUE(asUser.Dropped() || geteuid() != 0) << "root keeps its read override";
    list->LoadFile(path);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("Cannot read the PGN file")) << messages[0].toStdString();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(list->FileOpen());
}

TEST(GameListConversions, SquaresAndPieceLetters) {
    const std::pair<const char*, int> squares[] = {{"a1", 0},  {"h1", 7},  {"E4", 28}, {"h8", 63},
                                                   {"i9", -1}, {"a9", -1}, {"e", -1},  {"e44", -1},
                                                   {"", -1},   {"4e", -1}};
    for (const auto& [text, index] : squares) EXPECT_EQ(SquareIndexOf(text), index) << text;
    const std::pair<char, int> pieces[] = {{'n', -4}, {'Q', 5},  {'x', 0}, {'k', -6},
                                           {'K', 6},  {'p', -1}, {' ', 0}, {'P', 1}};
    for (const auto& [letter, code] : pieces) EXPECT_EQ(PieceCodeOf(letter), code) << letter;
}

// A file above 2 GB (sparse: the hole costs no disk space): the game behind
// the hole is found and read at its 64-bit offset.
TEST_F(GameListTest, FilesAbove2GBIndexWith64BitOffsets) {
    const std::string path = dir.filePath("huge.pgn").toStdString();
    PgnBuilder head;
    head.AddGame(0);
    head.AddText("{");
    const std::int64_t hole = (std::int64_t(1) << 31) + 12345;
    {
        std::ofstream out(path, std::ios::binary);
        out << head.Text();
    }
    ASSERT_TRUE(QFile::resize(QString::fromStdString(path), hole));
    PgnBuilder tail;
    tail.AddText("}\n");
    tail.AddGame(1);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << tail.Text();
    }
    list->LoadFile(path);
    ASSERT_TRUE(messages.empty());
    ASSERT_EQ(list->EntryCount(), 2);
    EXPECT_EQ(list->Entry(1).Start, hole + 2);
    EXPECT_EQ(list->Entry(1).End, hole + std::int64_t(tail.Text().size()));
    list->ReadGameHeader(1);
    EXPECT_EQ(list->GameHeader().White, "White1");
    int number = -1;
    std::string text;
    list->GetGame(1, number, text);
    EXPECT_EQ(number, 1);
    // The first "game" runs over 2 GB: it is too long to read and gives nothing.
    list->GetGame(0, number, text);
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(text.empty());
    list->ReadGameHeader(0);
    EXPECT_EQ(list->GameHeader().White, "White0");
}
