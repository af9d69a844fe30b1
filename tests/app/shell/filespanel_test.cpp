// The files panel and saved games on a started main window (offscreen, 2D
// view): a save and load round trip, the names that are refused, the damaged
// files that change nothing, the players a load takes (an outside engine, a
// network game), castling and comments of the stored PGN, deleting.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>

#include <bit>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "app/engines/chessengine.h"
#include "app/panels/filespanel.h"
#include "app/gamefiles/savedgame.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "game/state.h"
#include "tests/app/shell/shell_fixture.h"

namespace fs = std::filesystem;

namespace {

// Games reach the disk in three ways here: through the panel's edit fields and save button,
// through the window's SaveGame, or as raw bytes from EncodeSavedGame. They come back through
// LoadSavedGame or the panel's load button. Answers to questions must be queued before the step
// that asks, while notices and questions are gathered in services, where the tests count them. The
// running game lives partly in the globals of namespace game, so a test sets these first, acts,
// and then compares them with copies or known values taken before.
class FilesTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The opening library's file, whose making a load would tell of.
        OpeningLibrary().OpenOpeningLibrary();
        // Tests count notices from zero, so whatever start-up reported has to go.
        services.Notices.clear();
    }

public:
    std::string Folder() const { return folder->Root(); }
    std::string PGNText() {
        QString text;
        window->Notation().GetPGNText(text);
        return text.toStdString();
    }
    // The names of a folder's entries.
    static std::set<std::string> Listing(const fs::path& dir) {
        // The order in which a directory is walked is not specified; a sorted set makes two
        // listings comparable.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }
    // Takes the user's way through the edit fields and the button's handler, so the panel's name
    // check and its overwrite question are part of the run. Tests that want neither call the
    // window's SaveGame directly.
    void Save(const std::string& name, const std::string& comment) {
        window->Edit1->setText(QString::fromStdString(name));
        window->Edit2->setText(QString::fromStdString(comment));
        window->btSaveClick();
    }
    // A saved game of 1.e4 e5 2.Nf3 with White to move... Black to move.
    TSavedGame Stored(const std::string& pgn) {
        TSavedGame g;
        g.PGN = pgn;
        g.Players[0] = {"Somebody", false, false, -2, 4};
        g.Players[1] = {"Else", false, false, -2, 4};
        // Two notations for one side: index 0 or 1, and sign 1 or -1. Both name Black here, which
        // fits a text of three half-moves; a test that stores another text keeps these values
        // unless it changes them.
        g.SideIndex = 1;
        g.SideToMove = -1;
        g.EngineSide = -1;
        return g;
    }
    // Goes past SaveGame, so bytes that the program would not write itself can be put under a
    // saved game's name.
    void Write(const std::string& name, const std::string& bytes) {
        WriteFile(Folder() + "/" + name, bytes);
    }
};

// The blank line parts the tags from the moves. The length of this text is the n on which the byte
// offsets of the damaged-file test rest.
const char* const ThreePlies =
    "[Event \"?\"]\n[Site \"?\"]\n[White \"White\"]\n[Black \"Black\"]\n[Result \"*\"]\n\n"
    "1.e4 e5 2.Nf3 *\n";

TEST_F(FilesTest, ASaveAndLoadRoundTripGivesTheSameGame) {
    PlayLine({"e2e4", "e7e5", "g1f3"});
    // Used time is held in days, so 12 seconds are 12 / 86400.
    game::WhiteTimeUsed = 12.0 / 86400;
    game::BlackTimeUsed = 34.0 / 86400;
    // A reference, while the board and the counters below are copies: after the load, p shows the
    // loaded state and the copies still show the state at saving.
    TComputerPlayer& p = GamePlayer();
    const TRedudebrett board = p.GameBoard;
    const std::string pgn = PGNText();
    const auto counters = p.MoveCounters;

    // The handler is called directly and no real click happens, so the button's pressed state has
    // to be set by hand first.
    window->btFile->SetPressed(true);
    window->btFileClick();
    ASSERT_TRUE(window->pFile->isVisible());
    // The typed name already ends in .sav; the two checks below make sure that the ending is not
    // added a second time.
    Save("partie.sav", "Ein kurzes Spiel");
    EXPECT_TRUE(fs::exists(Folder() + "/partie.sav"));
    EXPECT_FALSE(fs::exists(Folder() + "/partie.sav.sav"));
    EXPECT_TRUE(window->pFile->isHidden());
    EXPECT_TRUE(services.Notices.empty());

    // Clears the board and the move list, so the later matches can come only from the file.
    game::NewGame();
    ASSERT_EQ(Plies(*window), 0);
    window->btFile->SetPressed(true);
    window->btFileClick();
    // The saved game and the autosave after Black's move.
    ASSERT_EQ(window->lbFiles->count(), 2);
    // The test does not rely on the order of the two entries. If neither is partie.sav, row
    // becomes 1 and the next check fails.
    const int row = FileList[0].Name == "partie.sav" ? 0 : 1;
    EXPECT_EQ(FileList[std::size_t(row)].Name, "partie.sav");
    const std::string line = window->lbFiles->item(row)->text().toStdString();
    EXPECT_EQ(line.find("partie.sav : "), 0u) << line;
    EXPECT_NE(line.find("    Ein kurzes Spiel"), std::string::npos) << line;
    window->lbFiles->setCurrentRow(row);
    window->lbFilesClick();
    // Choosing a line puts the name without its ending into the edit field, the form in which a
    // user would type it.
    EXPECT_EQ(window->Edit1->text().toStdString(), "partie");
    window->btLoadClick();
    EXPECT_TRUE(window->pFile->isHidden());
    EXPECT_EQ(Plies(*window), 3);
    EXPECT_EQ(PGNText(), pgn);
    EXPECT_EQ(p.GameBoard, board);
    EXPECT_EQ(p.SideToMove, -1);
    EXPECT_EQ(game::SideIndex, 1);
    EXPECT_EQ(p.MoveCounters, counters);
    EXPECT_TRUE(game::GameActive);
    // Multiplying the fraction of a day back to seconds can leave a rounding error, hence a
    // tolerance in place of equality.
    EXPECT_NEAR(game::WhiteTimeUsed * 86400, 12, 1e-6);
    EXPECT_NEAR(game::BlackTimeUsed * 86400, 34, 1e-6);
}

TEST_F(FilesTest, NamesThatLeaveTheFolderOrSayNothingAreRefused) {
    // The parent folder is watched as well, because a name such as ../x would put its file there
    // and leave the listing of the game folder unchanged.
    const fs::path parent = fs::path(Folder()).parent_path();
    const std::set<std::string> before = Listing(parent), inside = Listing(Folder());
    const std::string names[] = {
        "../x", "a/b", "..\\x", "/abs/x", "", "   ", std::string(300, 'n')};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Each name must give one notice of its own, so those of the previous name are dropped.
        services.Notices.clear();
        Save(name, "");
        ASSERT_EQ(services.Notices.size(), 1u);
        EXPECT_EQ(services.Notices[0], "Please enter a name");
        // SaveGame itself keeps to plain names too.
        EXPECT_FALSE(window->SaveGame(name, ""));
    }
    EXPECT_EQ(Listing(parent), before);
    EXPECT_EQ(Listing(Folder()), inside);
    EXPECT_FALSE(fs::exists("/abs/x.sav"));

    // 100 CJK characters are a plain name, but 300 bytes: the file system
    // refuses it, and the user is told.
    std::string cjk;
    // Three bytes are added per pass, so 100 passes give 300 bytes. The 300 letters n above are
    // refused as a name, but these 100 characters pass that check and fail only at writing, which
    // is why the message below is a different one.
    for (int i = 0; i < 100; ++i) cjk += "\xE6\xBC\xA2";
    services.Notices.clear();
    Save(cjk, "");
    ASSERT_EQ(services.Notices.size(), 1u);
    EXPECT_EQ(services.Notices[0], "Could not save game.");
    EXPECT_EQ(Listing(Folder()), inside);
}

TEST_F(FilesTest, AnExistingGameIsOverwrittenOnlyAfterYes) {
    // No answer is queued, since the name is new. The count of one question after the second save
    // shows that this first save asked nothing.
    Save("eins", "first");
    PlayLine({"e2e4"});
    services.Answers.push_back(TAnswer::No);
    Save("eins", "second");
    ASSERT_EQ(services.Questions.size(), 1u);
    // The comment is read from the file itself, so it tells which of the saves wrote last: after
    // No it is still the first one.
    EXPECT_EQ(SavedGameComment(ReadFile(Folder() + "/eins.sav")), "first");
    services.Answers.push_back(TAnswer::Yes);
    Save("eins", "second");
    EXPECT_EQ(SavedGameComment(ReadFile(Folder() + "/eins.sav")), "second");
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Keyed by path, so comparing two snapshots shows a file added, removed or changed, in
    // subfolders too.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[e.path().string()] = ReadFile(e.path().string());
    return files;
}

// A game's text under the saved game's own header.
std::string Game(const std::string& tags, const std::string& moves) {
    // Each tag in tags has to end with its own newline, because the newline added after it forms
    // the blank line before the moves. With empty tags, the newline that closes the Result tag is
    // followed by that same blank line.
    return "[Event \"?\"]\n[Site \"?\"]\n[White \"White\"]\n[Black \"Black\"]\n[Result \"*\"]\n" + tags +
           "\n" + moves + "\n";
}

TEST_F(FilesTest, ADamagedFileIsRefusedAndChangesNothing) {
    // An intact file as the base: most rows below spoil one place in it, so the refusal can be put
    // down to that place.
    const std::string good = EncodeSavedGame(Stored(ThreePlies));
    // The PGN has no fixed length, so the fields behind it lie at an offset plus n. The length N
    // is at 256, the text starts at 260, and the last field, Black's time, takes the 8 bytes from
    // 775 + n. The whole file is therefore 783 + n bytes long.
    const std::size_t n = std::string(ThreePlies).size();
    // Patches four bytes of a copy, lowest byte first: 5000, or 0x1388, is written as 88 13 00 00.
    // The file's length stays the same, so the reader cannot refuse it for its size alone unless
    // the patched value is N.
    auto withInt32 = [&](std::size_t offset, std::int32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; ++i)
            b[offset + std::size_t(i)] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
        return b;
    };
    auto withInt16 = [&](std::size_t offset, std::int16_t v) {
        std::string b = good;
        b[offset] = char(v & 0xFF);
        b[offset + 1] = char((std::uint16_t(v) >> 8) & 0xFF);
        return b;
    };
    auto withDouble = [&](std::size_t offset, double d) {
        std::string b = good;
        // The bits are taken over unchanged, which lets NaN and 1e300 reach the file as a double's
        // eight bytes.
        const auto u = std::bit_cast<std::uint64_t>(d);
        for (int i = 0; i < 8; ++i) b[offset + std::size_t(i)] = char((u >> (8 * i)) & 0xFF);
        return b;
    };
    // Encodes the file anew, so N fits the text and the other fields are sound; what is refused is
    // then the game text.
    auto withPGN = [&](const std::string& pgn) { return EncodeSavedGame(Stored(pgn)); };
    // Each opening bracket has its closing one, so the text is not refused for an unfinished
    // variation; it is the nesting that is tested.
    std::string deep = "1.e4 e5 ";
    for (int i = 0; i < 3000; ++i) deep += "(1...e6 ";
    for (int i = 0; i < 3000; ++i) deep += ") ";
    deep += "*";
    // The cuts sit on the borders of the layout: 259 bytes lack the last byte of N, 260 + n - 1
    // lacks the last byte of the text, and 782 + n lacks the last byte of the file. With N one too
    // large, all later fields move by one and the file ends a byte early. Counter 35 lies at 371 +
    // n + 140. The texts fail either at a move or at the set-up position.
    const std::pair<const char*, std::string> rows[] = {
        {"empty", good.substr(0, 0)},
        {"cut at 100", good.substr(0, 100)},
        {"cut at 259", good.substr(0, 259)},
        {"cut inside the PGN", good.substr(0, 260 + n - 1)},
        {"cut before the last byte", good.substr(0, 782 + n)},
        {"one byte more", good + "x"},
        {"N -1", withInt32(256, -1)},
        {"N 2^31-1", withInt32(256, 0x7FFFFFFF)},
        {"N beyond the file", withInt32(256, std::int32_t(n) + 1)},
        {"MoveStackTop 5000", withInt32(367 + n, 5000)},
        {"SideToMove 3", withInt16(358 + n, 3)},
        {"EngineSide 0", withInt16(365 + n, 0)},
        {"SearchPly -1", withInt32(361 + n, -1)},
        {"a move counter near overflow", withInt32(371 + n + 4 * 35, 0x7FFFFFFF)},
        {"a negative move counter", withInt32(371 + n + 4 * 25, -5)},
        {"White's time NaN", withDouble(767 + n, std::nan(""))},
        {"Black's time negative", withDouble(775 + n, -1.0)},
        {"Black's time huge", withDouble(775 + n, 1e300)},
        {"a move no piece can make", withPGN(Game("", "1.e4 e5 2.Ke3 *"))},
        {"castling from the start", withPGN(Game("", "1.O-O *"))},
        {"a pawn through a pawn", withPGN(Game("", "1.h8=Q *"))},
        {"a broken move text", withPGN(Game("", "1.e4 e5 2.Nf3 Nc6 3.Bb5 {open"))},
        {"two white kings", withPGN(Game("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/K3K3 w - - 0 1\"]\n", "1.Ka2 *"))},
        {"no black king", withPGN(Game("[SetUp \"1\"]\n[FEN \"8/8/8/8/8/8/8/4K3 w - - 0 1\"]\n", "*"))},
        {"the side not to move in check",
         withPGN(Game("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1\"]\n", "1.Qe3 *"))},
        {"a FEN that is no position", withPGN(Game("[SetUp \"1\"]\n[FEN \"xyz\"]\n", "*"))},
        {"variations 3000 deep", withPGN(Game("", deep))},
    };
    // The running game has to differ from the stored ones: here White is to move after two
    // half-moves, whereas the files say Black. A partly taken load would show in the side, the
    // names, the clocks or the moves.
    PlayLine({"d2d4", "d7d5"});
    game::WhiteTimeUsed = 5.0 / 86400;
    const std::string pgn = PGNText();
    const TRedudebrett board = GamePlayer().GameBoard;
    const auto counters = GamePlayer().MoveCounters;
    for (const auto& [what, bytes] : rows) {
        SCOPED_TRACE(what);
        Write("bad.sav", bytes);
        // Taken after bad.sav is written and before the load, so it holds the damaged file itself.
        // The load may neither change that file nor add another, such as an autosave.
        const auto files = Snapshot(Folder());
        services.Notices.clear();
        window->LoadSavedGame("bad.sav");
        ASSERT_EQ(services.Notices.size(), 1u);
        // The first line, 26 characters with its line break, is the same for all rows; what
        // follows it depends on the damage.
        EXPECT_EQ(services.Notices[0].substr(0, 26), "The saved game is damaged\n") << services.Notices[0];
        EXPECT_EQ(PGNText(), pgn);
        EXPECT_EQ(GamePlayer().GameBoard, board);
        EXPECT_EQ(GamePlayer().MoveCounters, counters);
        EXPECT_EQ(GamePlayer().SideToMove, 1);
        EXPECT_EQ(game::SideIndex, 0);
        EXPECT_EQ(game::Players[0].Name, "White");
        // Exact equality is right here, because the value must not have been touched at all.
        EXPECT_EQ(game::WhiteTimeUsed, 5.0 / 86400);
        EXPECT_TRUE(Snapshot(Folder()) == files);
    }
    // The reader's own message says what is wrong with the moves.
    Write("bad.sav", withPGN(Game("", "1.e4 e5 2.Ke3 *")));
    services.Notices.clear();
    window->LoadSavedGame("bad.sav");
    ASSERT_EQ(services.Notices.size(), 1u);
    EXPECT_NE(services.Notices[0].find("2.Ke3"), std::string::npos) << services.Notices[0];

    // A missing file loads nothing and says nothing.
    services.Notices.clear();
    window->LoadSavedGame("missing.sav");
    EXPECT_TRUE(services.Notices.empty());
    EXPECT_EQ(PGNText(), pgn);
}

TEST_F(FilesTest, AnUnknownEngineIndexLoadsAsTheBuiltInPlayer) {
    TSavedGame g = Stored(ThreePlies);
    // The stored index 40 belongs to no engine. The side stays a computer player but falls back to
    // the built-in one, and the stored name W is not taken over either.
    g.Players[0] = {"W", true, false, 40, 3};
    Write("engine40.sav", EncodeSavedGame(g));
    window->LoadSavedGame("engine40.sav");
    EXPECT_TRUE(services.Notices.empty());
    EXPECT_EQ(Plies(*window), 3);
    EXPECT_TRUE(game::Players[0].IsComputer);
    EXPECT_EQ(game::Players[0].EngineIndex, game::BuiltInEngine);
    EXPECT_EQ(game::Players[0].Name, "White");
    EXPECT_EQ(window->cbOptWhitePlayer->currentIndex(), 1);
}

TEST_F(FilesTest, CommentsStayAsStoredWhileLowerCaseCastlingLoads) {
    // The letters oo stand in a tag and in two comments as well as in the castling move. Turning
    // each small o of the text into a capital would make the castling readable but spoil {good}
    // into {gOOd}, which the last check looks for.
    const std::string pgn =
        "[Event \"good\"]\n[Site \"?\"]\n[White \"White\"]\n[Black \"Black\"]\n[Result \"*\"]\n\n"
        "1.e4 {good} e5 2.Nf3 Nc6 3.Bc4 Bc5 4.o-o {a good move} *\n";
    TSavedGame g = Stored(pgn);
    Write("castle.sav", EncodeSavedGame(g));
    window->LoadSavedGame("castle.sav");
    EXPECT_TRUE(services.Notices.empty());
    EXPECT_EQ(Plies(*window), 7);
    // King and rook stand on their castled squares, so 4.o-o was played as a move and not just
    // kept as text.
    EXPECT_EQ(GamePlayer().GameBoard[std::size_t(Cell("g1"))], King);
    EXPECT_EQ(GamePlayer().GameBoard[std::size_t(Cell("f1"))], Rook);
    const std::string loaded = PGNText();
    EXPECT_NE(loaded.find("{good}"), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("a good move"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("gOOd"), std::string::npos) << loaded;
}

TEST_F(FilesTest, InANetworkGameTheStoredPlayersAreIgnored) {
    game::NetworkGame = true;
    // The running game and the file contradict each other on purpose: here Black is remote and
    // White a computer, while the file has White remote and Black a computer. Taking over the
    // stored flags would therefore be seen on both sides.
    game::Players[1].IsRemote = true;
    game::Players[0].IsComputer = true;
    game::Players[0].EngineIndex = game::BuiltInEngine;
    TSavedGame g = Stored(ThreePlies);
    g.SideIndex = 0;  // White to move, though the text says otherwise
    g.Players[0] = {"Stored", false, true, -2, 4};
    g.Players[1] = {"Stored", true, false, -1, 4};
    Write("net.sav", EncodeSavedGame(g));
    window->LoadSavedGame("net.sav");
    EXPECT_FALSE(game::Players[0].IsComputer);  // the stored side to move is human
    EXPECT_FALSE(game::Players[0].IsRemote);
    EXPECT_TRUE(game::Players[1].IsRemote);
    EXPECT_FALSE(game::Players[1].IsComputer);
    EXPECT_EQ(game::Players[0].Name, "White");
    // Black, the peer, is to move: the turn is handed over and the game sent.
    EXPECT_TRUE(game::SideSwitched);
    EXPECT_TRUE(game::SendGameStateNext);
    // The flag is a global and would outlive this test. The checks above are EXPECTs, which carry
    // on after a failure, so the reset is still reached.
    game::NetworkGame = false;
}

class FilesEngineTest : public FilesTest {
public:
    // Gives the tests of this class one engine to use. The test asserts that exactly one was found
    // before it relies on index 0.
    void Before() override { InstallFake(*folder, "fake/fake", {{"name", "Fake One"}}); }
};

TEST_F(FilesEngineTest, AGameOfAnOutsideEngineShowsTheBuiltInPlayerInTheList) {
    ASSERT_EQ(Engines.size(), 1u);
    Computer(0, 0);
    game::Players[0].Level = 5;
    ASSERT_TRUE(window->SaveGame("engine", ""));
    // Both sides become human and the list goes back to its first entry, so the engine, its level
    // and the list entry checked below can come only from the load.
    Humans();
    window->cbOptWhitePlayer->setCurrentIndex(0);
    window->LoadSavedGame("engine.sav");
    EXPECT_EQ(window->cbOptWhitePlayer->currentText().toStdString(), "Quendal standard");
    EXPECT_EQ(window->cbOptBlackPlayer->currentIndex(), 0);
    // The stored engine stays in force until the options panel is closed.
    EXPECT_TRUE(game::Players[0].IsComputer);
    // The list shows the built-in player's entry, yet the index in force is still 0, the outside
    // engine.
    EXPECT_EQ(game::Players[0].EngineIndex, 0);
    EXPECT_EQ(game::Players[0].Level, 5);
    EXPECT_TRUE(window->Brett2D().Mirrored());  // White a computer: Black at the bottom
}

TEST_F(FilesTest, DeleteAsksAndTouchesOnlyAListedFile) {
    // An empty folder: an empty list, and the buttons do nothing.
    window->btFile->SetPressed(true);
    window->btFileClick();
    EXPECT_EQ(window->lbFiles->count(), 0);
    window->btDeleteClick();
    window->btLoadClick();
    EXPECT_TRUE(services.Questions.empty());

    ASSERT_TRUE(window->SaveGame("one", "1"));
    ASSERT_TRUE(window->SaveGame("two", "2"));
    // The list on screen was filled while the folder was empty, so it is read again before a row
    // is chosen.
    window->ListGameFiles("sav");
    ASSERT_EQ(window->lbFiles->count(), 2);
    window->lbFiles->setCurrentRow(0);
    // Copied before deleting, since FileList no longer holds this entry at index 0 once the list
    // is renewed.
    const std::string first = FileList[0].Name;
    services.Answers.push_back(TAnswer::No);
    window->btDeleteClick();
    EXPECT_TRUE(fs::exists(Folder() + "/" + first));
    services.Answers.push_back(TAnswer::Yes);
    window->lbFiles->setCurrentRow(0);
    window->btDeleteClick();
    EXPECT_FALSE(fs::exists(Folder() + "/" + first));
    // One question for No and one for Yes, and none from the clicks on the empty list.
    EXPECT_EQ(services.Questions,
              (std::vector<std::string>{"Delete marked game?", "Delete marked game?"}));
    EXPECT_EQ(window->lbFiles->count(), 1);
    // A line whose file went meanwhile: no question.
    fs::remove(Folder() + "/" + FileList[0].Name);
    window->lbFiles->setCurrentRow(0);
    window->btDeleteClick();
    EXPECT_EQ(services.Questions.size(), 2u);
}

}  // namespace
