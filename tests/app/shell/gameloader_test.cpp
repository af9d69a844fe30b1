// The game loader without a window: the illegal moves and impossible set-ups
// it refuses (whole, or kept up to the move before a bad one), the text
// encodings and line ends it reads, and its bound on the text's length.
#include <gtest/gtest.h>

#include "app/gamefiles/gameloader.h"
#include "chess/fen.h"

namespace {

// Puts game texts through CheckGameText and looks at what comes back: an empty result with a
// message, or a game with its half-move count, last position and converted text. The use decides
// how a bad move is treated: Whole refuses the text, while UpToBadMove returns the moves before it
// and puts the message into the result's own Error. A set-up position that cannot exist is refused
// under both. The helper below builds the texts, and an empty fen leaves out the set-up tags, so
// the game begins at the normal start.
std::string Game(const std::string& fen, const std::string& moves) {
    std::string tags = "[Event \"?\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"*\"]\n";
    if (!fen.empty()) tags += "[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n";
    return tags + "\n" + moves + "\n";
}

TEST(GameLoader, IllegalMovesAndImpossibleSetUpsAreRefused) {
    struct TRow {
        const char* What;
        const char* Fen;
        const char* Moves;
        int Kept;           // main-line half-moves kept up to the bad move; -1: nothing
        const char* Named;  // in the message
    };
    // Kept counts half-moves of the main line. In the castling row five full moves come first,
    // which gives 10. In the variation row the bad move stands in brackets after 1...e5, so 2 are
    // kept and 2.Nf3 is lost, though it is legal itself. The pinned knight may not leave c3
    // because the bishop on b4 would then attack the king on e1.
    const TRow rows[] = {
        {"castling from the start", "", "1.O-O *", 0, "1.O-O"},
        {"a pawn through a pawn", "", "1.h8=Q *", 0, "1.h8=Q"},
        {"castling after the king moved", "",
         "1.e4 e5 2.Ke2 Ke7 3.Ke1 Ke8 4.Nf3 Nf6 5.Bc4 Bc5 6.O-O *", 10, "6.O-O"},
        {"a pinned knight", "", "1.e4 e5 2.d3 Bb4+ 3.Nc3 Nf6 4.Nd5 *", 6, "4.Nd5"},
        {"the king into check", "", "1.e4 f5 2.Qh5+ Kf7 *", 3, "2...Kf7"},
        {"a rook taking its own pawn", "", "1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 4.O-O Nf6 5.Re1 O-O 6.Rxe4 *", 10,
         "6.Rxe4"},
        {"a bad move in a variation", "", "1.e4 e5 (1...Qxe4) 2.Nf3 *", 2, "1...Qxe4"},
        {"a promotion without its piece", "7k/P7/8/8/8/8/8/K7 w - - 0 1", "1.a8 *", 0, "1.a8"},
        {"a pawn of the wrong colour", "", "1.e5 *", 0, "1.e5"},
        {"no king", "8/8/8/8/8/8/8/4K3 w - - 0 1", "*", -1, "Situation not possible!"},
        {"sixteen kings", "KKKKKKKK/8/8/8/8/8/8/kkkkkkkk w - - 0 1", "*", -1, "Situation not possible!"},
        {"two white kings", "4k3/8/8/8/8/8/8/K3K3 w - - 0 1", "1.Ka2 *", -1, "Situation not possible!"},
        {"the side not to move in check", "4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1", "1.Qe3 *", -1,
         "Situation not possible!"},
        {"a king capture", "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1", "1.Rxe8 *", -1, "Situation not possible!"},
        {"a pawn on the last rank", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "*", -1, "Situation not possible!"},
        {"a FEN that is no position", "not a fen", "*", -1, "Situation not possible!"},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.What);
        const std::string text = Game(r.Fen, r.Moves);
        std::string error;
        EXPECT_FALSE(CheckGameText(text, TGameTextUse::Whole, error, true));
        // Finding the move or the set-up message in the error shows that the text was refused for
        // the row's own reason and not for another.
        EXPECT_NE(error.find(r.Named), std::string::npos) << error;
        const auto part = CheckGameText(text, TGameTextUse::UpToBadMove, error, true);
        // Without a possible position there is no game to keep, not even an empty one. Kept 0 is
        // different: it gives a result that holds the starting position and no moves. The continue
        // also keeps the empty result from being read below.
        if (r.Kept < 0) {
            EXPECT_FALSE(part);
            continue;
        }
        ASSERT_TRUE(part);
        EXPECT_EQ(part->Plies, r.Kept);
        EXPECT_NE(part->Error.find(r.Named), std::string::npos) << part->Error;
        EXPECT_NE(part->Error.find("is not a legal move"), std::string::npos) << part->Error;
    }
}

TEST(GameLoader, AGoodGameComesWithItsLastPosition) {
    std::string error;
    const auto game = CheckGameText(Game("", "1.e4 c5 2.Nf3 d6 (2...Nc6 3.d4) 3.d4 cxd4 4.O-O-O *"),
                                    TGameTextUse::UpToBadMove, error, true);
    ASSERT_TRUE(game);
    // The six are e4, c5, Nf3, d6, d4 and cxd4; the moves in brackets do not count.
    EXPECT_EQ(game->Plies, 6);  // 4.O-O-O is not possible yet
    TRedudebrett board = EmptyBoard;
    // FENToBoard needs both as outputs. The test compares only the board with them and checks the
    // side and the castling rights against constants.
    TZug state{};
    std::uint16_t number = 0;
    ASSERT_TRUE(FENToBoard("rnbqkbnr/pp2pppp/3p4/8/3pP3/5N2/PPP2PPP/RNBQKB1R w KQkq - 0 4", board, state, number));
    EXPECT_EQ(game->Board, board);
    EXPECT_EQ(game->State.SideToMove, 1);
    EXPECT_EQ(game->State.CastlingRights, CastleAll);

    // The same main line without the variation and the bad castling must lead to the same board,
    // so neither of them left a trace in the first result.
    const auto whole = CheckGameText(Game("", "1.e4 c5 2.Nf3 d6 3.d4 cxd4 *"), TGameTextUse::Whole, error);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->Error.empty());
    EXPECT_EQ(whole->Plies, 6);
    EXPECT_EQ(whole->Board, board);
}

TEST(GameLoader, EncodingsAndLineEnds) {
    // "Þórshöfn" in Windows-1252, then the same game in UTF-8, with each kind of line end.
    const std::string cp1252 = "[Event \"?\"]\r[Site \"\xDE\xF3rsh\xF6" "fn\"]\r[Result \"*\"]\r\r1.e4 e5\r2.Nf3 *\r";
    // The literal is split before fn because f is a hexadecimal digit and would otherwise be read
    // as part of the escape in front of it.
    const std::string utf8 = "[Event \"?\"]\n[Site \"\xC3\x9E\xC3\xB3rsh\xC3\xB6" "fn\"]\n[Result \"*\"]\n\n1.e4 e5\n2.Nf3 *\n";
    std::string crlf = utf8;
    // After the insertion the newline found at i stands at i + 1, so the search goes on at i + 2.
    // Starting at i + 1 would find the same newline again without end.
    for (std::size_t i = crlf.find('\n'); i != std::string::npos; i = crlf.find('\n', i + 2)) crlf.insert(i, "\r");
    for (const std::string& text : {cp1252, utf8, crlf}) {
        std::string error;
        const auto game = CheckGameText(text, TGameTextUse::Whole, error);
        ASSERT_TRUE(game) << error;
        EXPECT_EQ(game->Plies, 3);
        // All three texts must give the same UTF-8 bytes, so the Windows-1252 one has been
        // converted and the other two left as they were.
        EXPECT_NE(game->Pgn.find("\xC3\x9E\xC3\xB3rsh\xC3\xB6" "fn"), std::string::npos);
    }
}

TEST(GameLoader, ATextBeyondTheBoundIsRefusedUnread) {
    std::string text = Game("", "1.e4 e5 {");
    // The filler alone reaches the bound, so the whole text lies beyond it. It sits inside a
    // comment after two legal moves, and even UpToBadMove gives nothing back.
    text += std::string(MaxGameTextBytes, 'x');
    text += "} *";
    std::string error;
    EXPECT_FALSE(CheckGameText(text, TGameTextUse::UpToBadMove, error, true));
    EXPECT_NE(error.find("longer than"), std::string::npos);
}

}  // namespace
