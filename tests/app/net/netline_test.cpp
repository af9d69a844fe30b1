// A received line checked before it reaches the hand-over: the move and
// command lines that set an event, and the hostile lines that are dropped.
#include <gtest/gtest.h>

#include "app/net/netlimits.h"
#include "app/net/netline.h"

namespace {

// One row pairs a raw line with the full result expected from ParseNetProtocolLine, so a new case
// needs only a new row. Kind decides how much of the row counts: a dropped line is checked for its
// reason alone, a command for code and payload too, and a move also for its squares, promotion and
// clock.
struct TLineRow {
    const char* What;
    std::string Line;
    TNetLineKind Kind;
    // Compared for move rows only, so command rows leave it empty.
    TNetMove Move;
    bool HasClock;
    // Must be zeros when HasClock is false, since the three values are compared for every move
    // row.
    int Clock[3];
    // Stays 0 for a move; "$101" gives 10, with its last digit left as the payload "1".
    int Code;
    std::string Payload;
};

constexpr TNetLineKind Move = TNetLineKind::Move;
constexpr TNetLineKind Command = TNetLineKind::Command;
constexpr TNetLineKind Dropped = TNetLineKind::Dropped;

// The zeros and empty text only fill the row: the loop goes on to the next row before comparing
// them.
TLineRow Drop(const char* what, const std::string& line) {
    return {what, line, Dropped, {}, false, {0, 0, 0}, 0, ""};
}

TEST(NetLine, ParsedAsOneTable) {
    // Text and seven numbers make eight fields, one fewer than in the accepted game state row,
    // which has eight numbers after its text.
    const std::string state8 = "1.e4 *|0|1|0|0|0|0|0";
    const TLineRow rows[] = {
        {"a move with the clock", "23,43,0,0,5,17", Move, {23, 43, 0}, true, {0, 5, 17}, 0, ""},
        {"a move without it", "23,43,0", Move, {23, 43, 0}, false, {}, 0, ""},
        Drop("four fields", "31,41,0,1"),
        Drop("five fields", "31,41,0,1,2"),
        Drop("seven fields", "31,41,0,0,5,17,1"),
        {"a black promotion", "32,21,-5,0,0,9", Move, {32, 21, -5}, true, {0, 0, 9}, 0, ""},
        {"colour", "$101", Command, {}, false, {}, 10, "1"},
        {"new game", "$11", Command, {}, false, {}, 11, ""},
        {"chat keeps its text", "$12Hallo & so $14", Command, {}, false, {}, 12, "Hallo & so $14"},
        {"the end of the connection", "$13", Command, {}, false, {}, 13, ""},
        {"a game state with its line breaks",
         "$14[Event \"x\"]&%&%1.e4 *&%|0|1|0|5|17|0|1|2",
         Command,
         {},
         false,
         {},
         14,
         "[Event \"x\"]\r\n\r\n1.e4 *\r\n|0|1|0|5|17|0|1|2"},
        Drop("$", "$"),
        Drop("$1", "$1"),
        Drop("$1x", "$1x"),
        Drop("$99", "$99"),
        Drop("$10x", "$10x"),
        Drop("$10 without its digit", "$10"),
        Drop("$102", "$102"),
        Drop("$14 with eight fields", "$14" + state8),
        Drop("21,99,0", "21,99,0"),
        Drop("0,0,0", "0,0,0"),
        Drop("-1,200,7,0,0,0", "-1,200,7,0,0,0"),
        Drop("a,b,c", "a,b,c"),
        Drop("23,43,0,25,61,61", "23,43,0,25,61,61"),
        Drop("a clock field that is no number", "23,43,0,0,5,x"),
        Drop("a number with blanks", "23, 43,0"),
        Drop("beyond a Smallint", "65559,43,0"),
        Drop("two fields", "23,43"),
        Drop("an empty line", ""),
        Drop("a NUL byte", std::string("35,55,0\0", 8)),
        Drop("invalid UTF-8 in a chat", "$12\xff\xfe"),
        Drop("an overlong form", "$12\xc0\xaf"),
        Drop("a surrogate", "$12\xed\xa0\x80"),
        Drop("a cut sequence", "$12ab\xe2\x82"),
        {"a chat text cut to its most characters, never inside one",
         "$12" + std::string(MaxChatLineChars - 1, 'a') + "\xe2\x99\x9e\xe2\x99\x9e",
         Command,
         {},
         false,
         {},
         12,
         std::string(MaxChatLineChars - 1, 'a') + "\xe2\x99\x9e"},
        {"valid UTF-8 chat",
         "$12Gr\xc3\xbc\xc3\x9f\x65 \xe2\x99\x9e",
         Command,
         {},
         false,
         {},
         12,
         "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x99\x9e"},
    };
    for (const TLineRow& row : rows) {
        SCOPED_TRACE(row.What);
        const TNetLine line = ParseNetProtocolLine(row.Line);
        // A wrong kind ends the whole table here, because the later checks depend on it; the other
        // mismatches are reported and the loop goes on.
        ASSERT_EQ(line.Kind, row.Kind) << line.Why;
        if (row.Kind == Dropped) {
            EXPECT_FALSE(line.Why.empty());
            continue;
        }
        // Checked for moves as well: they must leave the code at 0 and the payload empty.
        EXPECT_EQ(line.Code, row.Code);
        EXPECT_EQ(line.Payload, row.Payload);
        if (row.Kind != Move) continue;
        EXPECT_EQ(line.Move.From, row.Move.From);
        EXPECT_EQ(line.Move.To, row.Move.To);
        EXPECT_EQ(line.Move.Promotion, row.Move.Promotion);
        EXPECT_EQ(line.HasClock, row.HasClock);
        // For "23,43,0,0,5,17" this expects 0, 5, 17, and for "23,43,0" three zeros.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(line.Clock[i], row.Clock[i]);
    }
}

}  // namespace
