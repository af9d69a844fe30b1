/*
 * Writes PGN test files whose game offsets and headers are known, and gives each game-list test a
 * fresh list that records its messages and progress reports. AddGame appends a game's text and
 * remembers where it begins, and Write puts the bytes into a folder. Once the list has loaded
 * them, ExpectIndex compares its entries with the remembered starts.
 */
#include "pgn_fixture.h"

#include <QApplication>

#include <fstream>

void EnsureApplication() {
    if (QApplication::instance()) return;
    // Qt keeps referring to argc and argv while the application lives, so they are static. The
    // application itself is left alive for later tests.
    static int argc = 1;
    static char name[] = "gamelist_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void PgnBuilder::AddGame(int n, int moveBytes) {
    WrittenGame g;
    g.start = static_cast<std::int64_t>(text_.size());
    g.white = "White" + std::to_string(n);
    g.black = "Black" + std::to_string(n * 7 % 1000);
    g.event = "Event " + std::to_string(n % 13);
    g.site = n % 5 == 0 ? "" : "Site" + std::to_string(n % 5);
    g.result = n % 3 == 0 ? "1-0" : n % 3 == 1 ? "0-1" : "1/2-1/2";
    g.year = 1990 + n % 30;
    g.round = n % 9 + 1;
    auto tag = [&](const char* name, const std::string& value) {
        text_ += "[" + std::string(name) + " \"" + value + "\"]" + eol_;
    };
    tag("Event", g.event);
    // An unknown site is "?" in the file but empty in WrittenGame, the form the header reader must
    // return.
    tag("Site", g.site.empty() ? "?" : g.site);
    tag("Date", std::to_string(g.year) + ".03.14");
    tag("Round", std::to_string(g.round));
    tag("White", g.white);
    tag("Black", g.black);
    tag("Result", g.result);
    tag("Opening", "Test opening " + std::to_string(n));
    text_ += eol_;
    static const char* moves[] = {"e4", "e5",  "Nf3", "Nc6", "Bb5",
                                  "a6", "Ba4", "Nf6", "O-O", "Be7"};
    std::string line;
    // A half-move takes roughly five bytes with its blank and its share of the move number, so 300
    // bytes give 60 half-moves.
    for (int i = 0; i < moveBytes / 5; ++i) {
        if (i % 2 == 0) line += std::to_string(i / 2 + 1) + ". ";
        line += moves[i % 10];
        line += (i % 12 == 11) ? eol_ : std::string(" ");
    }
    text_ += line + g.result + eol_ + eol_;
    games_.push_back(g);
}

std::string PgnBuilder::Write(const QTemporaryDir& dir, const char* name) const {
    const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
    // Binary mode keeps the line ends as built, so offsets in the file equal those in text_.
    std::ofstream out(path, std::ios::binary);
    out << text_;
    return path;
}

PgnBuilder ManyGames(int count, const std::string& eol) {
    PgnBuilder pgn(eol);
    for (int n = 0; n < count; ++n) pgn.AddGame(n, 200 + (n * 37) % 900);
    return pgn;
}

void GameListTest::SetUp() {
    EnsureApplication();
    ASSERT_TRUE(dir.isValid());
    TPGN::SetMessageHandler([this](const QString& m) { messages.push_back(m); });
    list = std::make_unique<TPGN>();
    list->OnPGNTrace = [this](TPGN* sender, int percent, TCancelMode&) {
        percents.push_back(percent);
        entriesAtReport.push_back(sender->EntryCount());
    };
}

void GameListTest::TearDown() {
    list.reset();
    // The handler is set on the class, not on one list, and captures this fixture, so it must be
    // removed before the fixture is destroyed.
    TPGN::SetMessageHandler(nullptr);
}

void GameListTest::ExpectIndex(const PgnBuilder& pgn) {
    const auto& games = pgn.Games();
    ASSERT_EQ(list->EntryCount(), static_cast<int>(games.size()));
    ASSERT_EQ(list->Count(), static_cast<int>(games.size()));
    EXPECT_EQ(list->LastGame(), static_cast<int>(games.size()) - 1);
    for (std::size_t i = 0; i < games.size(); ++i) {
        const TGameEntry& e = list->Entry(static_cast<int>(i));
        ASSERT_EQ(e.GameNumber, static_cast<int>(i));
        ASSERT_EQ(e.Start, games[i].start) << "game " << i;
        const std::int64_t end = i + 1 < games.size()
                                     ? games[i + 1].start
                                     : static_cast<std::int64_t>(pgn.Text().size());
        ASSERT_EQ(e.End, end) << "game " << i;
        ASSERT_EQ(list->ItemEntry(static_cast<int>(i)), static_cast<int>(i));
    }
}
