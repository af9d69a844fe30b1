// The saved-game file without a window: the golden file of a short game,
// field by field at its offsets; the comment's 255 characters and its
// Windows-1252 bytes; the save-name check; castling written in lower case.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/gamefiles/savedgame.h"

namespace {

// The golden file's game.
TSavedGame ShortGame() {
    // A small record whose fields mostly hold values that differ from zero, so that a swapped or
    // shifted field shows up in the bytes. The tests take a fresh copy and change only what they
    // are about.
    TSavedGame g;
    g.Comment = "Kurze Partie";
    g.PGN = "[Event \"?\"]\n[White \"White\"]\n[Black \"Black\"]\n[Result \"*\"]\n\n1.e4 e5 *\n";
    g.Players[0] = {"White", false, false, -2, 4};
    g.Players[1] = {"Black", true, false, -1, 3};
    g.SideIndex = 0;
    g.SideToMove = 1;
    g.EngineSide = -1;
    g.MoveStackTop = 7;
    g.MoveCounters[55] = 1;
    g.MoveCounters[65] = 1;
    // 86400 is the number of seconds in a day: the clocks hold 1.5 and 2 seconds as fractions of a
    // day.
    g.WhiteTimeUsed = 1.5 / 86400;
    g.BlackTimeUsed = 2.0 / 86400;
    return g;
}

// Turns the hex text into raw bytes: blank lines and lines starting with # are skipped, the rest
// are hex numbers separated by white space, one per byte. A file that cannot be opened gives an
// empty string, which the caller's size check catches.
std::string Golden() {
    std::ifstream in(std::string(REDUDE_SOURCE_DIR) + "/tests/app/shell/golden/short_game.sav.hex");
    std::string bytes, line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream hex(line);
        unsigned b = 0;
        while (hex >> std::hex >> b) bytes.push_back(char(b));
    }
    return bytes;
}

// Puts a little-endian integer together byte by byte, so odd offsets such as 361 + n need no
// alignment. The bytes FE FF read as int16_t give 0xFFFE, which the last cast turns into -2. Each
// byte is widened before its shift, as an eight-byte value shifts by up to 56 bits. An offset past
// the end throws from at().
template <class T>
T At(const std::string& bytes, std::size_t offset) {
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u |= std::make_unsigned_t<T>(std::uint8_t(bytes.at(offset + i))) << (8 * i);
    return static_cast<T>(u);
}

TEST(SavedGameFile, AShortGameIsWrittenByteForByteAsTheGoldenFile) {
    const TSavedGame g = ShortGame();
    const std::string golden = Golden();
    const std::size_t n = g.PGN.size();
    // 256 bytes of comment, 4 of PGN length, two players of 48, 15 of small fields, 99 counters of
    // 4 and two doubles of 8 make 783; the PGN adds its n bytes in between, which moves every
    // later field. An assertion, because the reads below rely on this size.
    ASSERT_EQ(golden.size(), 783 + n);
    EXPECT_EQ(EncodeSavedGame(g), golden);

    // The fields at their offsets.
    EXPECT_EQ(At<std::uint8_t>(golden, 0), g.Comment.size());
    EXPECT_EQ(golden.substr(1, g.Comment.size()), g.Comment);
    EXPECT_EQ(At<std::int32_t>(golden, 256), std::int32_t(n));
    EXPECT_EQ(golden.substr(260, n), g.PGN);
    EXPECT_EQ(At<std::uint8_t>(golden, 260 + n), 5u);  // "White"
    EXPECT_EQ(golden.substr(261 + n, 5), "White");
    EXPECT_EQ(At<std::int16_t>(golden, 260 + n + 44), -2);  // White's EngineIndex
    EXPECT_EQ(At<std::int16_t>(golden, 260 + n + 46), 4);   // and Level
    EXPECT_EQ(At<std::uint8_t>(golden, 308 + n + 41), 1u);  // Black IsComputer
    EXPECT_EQ(At<std::int16_t>(golden, 308 + n + 44), -1);
    EXPECT_EQ(At<std::int16_t>(golden, 356 + n), 0);  // SideIndex
    EXPECT_EQ(At<std::int16_t>(golden, 358 + n), 1);  // SideToMove
    EXPECT_EQ(At<std::uint8_t>(golden, 360 + n), 0u);
    EXPECT_EQ(At<std::int32_t>(golden, 361 + n), 0);
    EXPECT_EQ(At<std::int16_t>(golden, 365 + n), -1);  // EngineSide
    EXPECT_EQ(At<std::int32_t>(golden, 367 + n), 7);   // MoveStackTop
    EXPECT_EQ(At<std::int32_t>(golden, 371 + n + 4 * 55), 1);
    // Doubles are compared by their exact bits, without a tolerance: the file has to keep the
    // clock values unchanged.
    EXPECT_EQ(std::bit_cast<double>(At<std::int64_t>(golden, 767 + n)), g.WhiteTimeUsed);
    EXPECT_EQ(std::bit_cast<double>(At<std::int64_t>(golden, 775 + n)), g.BlackTimeUsed);

    TSavedGame back;
    std::string why;
    // With no outside engines the indices -2 and -1 still have to load as Complete.
    ASSERT_EQ(DecodeSavedGame(golden, 0, back, why), TSavedGameRead::Complete) << why;
    EXPECT_EQ(back.Comment, g.Comment);
    EXPECT_EQ(back.PGN, g.PGN);
    EXPECT_EQ(back.Players[1].Name, "Black");
    EXPECT_TRUE(back.Players[1].IsComputer);
    EXPECT_EQ(back.EngineSide, -1);
    EXPECT_EQ(back.MoveStackTop, 7);
    EXPECT_EQ(back.MoveCounters, g.MoveCounters);
    EXPECT_EQ(back.BlackTimeUsed, g.BlackTimeUsed);
}

TEST(SavedGameFile, TheCommentKeepsItsFirst255CharactersOneByteEach) {
    TSavedGame g = ShortGame();
    // 300 characters but 301 bytes in UTF-8. The cut counts characters after the conversion to one
    // byte each, so "ä" and 254 of the x remain; the file's size stays the same because the
    // comment's field is fixed.
    g.Comment = "\xC3\xA4" + std::string(299, 'x');  // "ä" and 299 more
    const std::string bytes = EncodeSavedGame(g);
    EXPECT_EQ(bytes.size(), 783 + g.PGN.size());
    EXPECT_EQ(At<std::uint8_t>(bytes, 0), 255u);
    EXPECT_EQ(At<std::uint8_t>(bytes, 1), 0xE4u);  // Windows-1252
    EXPECT_EQ(At<std::uint8_t>(bytes, 2), std::uint8_t('x'));
    // The first 256 bytes, length byte and text, are enough to get the comment, which comes back
    // as UTF-8.
    EXPECT_EQ(SavedGameComment(bytes.substr(0, 256)), "\xC3\xA4" + std::string(254, 'x'));
}

TEST(SavedGameFile, AnUnknownEngineBecomesTheBuiltInPlayerAndAnOddSideIndexOnlyThePGN) {
    struct TRow {
        std::int16_t Engine, SideIndex;
        int Engines;
        TSavedGameRead Read;
        std::int16_t Loaded;
    };
    // With two engines the indices 0 and 1 exist, so 1 stays while 2, 40 and -7 become -1; -2
    // stays even with no engine at all. In the last row side index 5 stops the full reading, and
    // the engine index keeps its stored 40 uncorrected.
    const TRow rows[] = {
        {40, 0, 2, TSavedGameRead::Complete, -1}, {1, 0, 2, TSavedGameRead::Complete, 1},
        {2, 1, 2, TSavedGameRead::Complete, -1},  {-2, 0, 0, TSavedGameRead::Complete, -2},
        {-7, 0, 2, TSavedGameRead::Complete, -1}, {40, 5, 2, TSavedGameRead::PGNOnly, 40},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.Engine << " side " << r.SideIndex);
        TSavedGame g = ShortGame();
        g.Players[0].EngineIndex = r.Engine;
        g.SideIndex = r.SideIndex;
        TSavedGame back;
        std::string why;
        EXPECT_EQ(DecodeSavedGame(EncodeSavedGame(g), r.Engines, back, why), r.Read);
        EXPECT_EQ(back.Players[0].EngineIndex, r.Loaded);
        // Holds for PGNOnly as well: the game text must survive when the rest is refused.
        EXPECT_EQ(back.PGN, g.PGN);
    }
}

TEST(SavedGameFile, ASaveNameIsCutAtItsFirstDotAndMustStayAPlainName) {
    // An empty result means refused. The cut comes first, so "../x" has nothing left before its
    // dot, while "a/b" fails on its separator. Blank names, control characters (tab, 0x7F) and 300
    // letters are refused too; 100 letters and non-ASCII ones pass.
    const std::pair<std::string, std::string> rows[] = {
        {"partie.sav", "partie"},
        {"partie", "partie"},
        {"Meine Partie", "Meine Partie"},
        {"../x", ""},
        {"a/b", ""},
        {"..\\x", ""},
        {"/abs/x", ""},
        {"", ""},
        {"   ", ""},
        {"a\tb", ""},
        {"x\x7f", ""},
        {std::string(300, 'n'), ""},
        {std::string(100, 'n'), std::string(100, 'n')},
        {"sch\xC3\xB6n.x.y", "sch\xC3\xB6n"},
    };
    for (const auto& [typed, name] : rows) EXPECT_EQ(CheckedSaveName(typed), name) << typed;
}

TEST(SavedGameFile, OnlyCastlingOfTheMoveTextIsTakenInCapitals) {
    // Castling counts only as a whole token, after a move number, a space or a bracket, and with +
    // or # behind it. Tags, brace comments and the rest of a line after ; keep their text, yet the
    // line after such a comment is converted again. The last row has "o-o" inside longer words,
    // which must stay.
    const std::pair<std::string, std::string> rows[] = {
        {"1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 4.o-o o-o-o+ 5.c3",
         "1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 4.O-O O-O-O+ 5.c3"},
        {"12.o-o# 1-0", "12.O-O# 1-0"},
        {"(4.o-o) o-o", "(4.O-O) O-O"},
        {"[Annotator \"good o-o\"]\n\n1.e4 {good o-o} e5 ; so o-o\n2.o-o",
         "[Annotator \"good o-o\"]\n\n1.e4 {good o-o} e5 ; so o-o\n2.O-O"},
        {"1.e4 {good} *", "1.e4 {good} *"},
        {"oo-o o-oo foo-o", "oo-o o-oo foo-o"},
    };
    for (const auto& [pgn, expected] : rows) EXPECT_EQ(CapitalCastling(pgn), expected) << pgn;
}

}  // namespace
