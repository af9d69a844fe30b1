/*
 * Checks the PGN header helpers: resetting a TEventData, cutting the value out of a tag line,
 * sorting tag lines into header fields, recognising a PGN file and computing whole percentages.
 * ParseTagLine is called once per line on the same header, so fields build up over the calls. Tags
 * without a field of their own go to the list behind OtherTags, which the caller owns and may
 * leave out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "chess/pgn_header.h"

TEST(PgnHeader, ClearKeepsTheTagListObject) {
  TTagList tags;
  TEventData h;
  h.OtherTags = &tags;
  tags.Add("[Opening \"x\"]");
  h.White = "A";
  h.Year = 3;
  h.MetaKeywords = "k";
  ClearGameHeader(h);
  EXPECT_EQ(h.White, "N.N.");
  EXPECT_EQ(h.Black, "N.N.");
  EXPECT_EQ(h.Result, "*");
  EXPECT_EQ(h.Year, 0);
  EXPECT_EQ(h.MetaKeywords, "");
  EXPECT_EQ(h.OtherTags, &tags);
  EXPECT_EQ(tags.Count(), 0);
}

TEST(PgnHeader, TagValues) {
  struct Case {
    const char* line;
    const char* value;
  };
  // The value runs from the first quote to the next one, so inner quotes cut it short and "say "
  // keeps its blank. Without a closing quote the rest of the line counts, and without quotes the
  // value is empty.
  const Case cases[] = {{"[Event \"Open\"]", "Open"},
                        {"[Event \"Open", "Open"},
                        {"[Event Open]", ""},
                        {"[Annotator \"say \"hi\" now\"]", "say "},
                        {"[Event \"\"]", ""}};
  for (const Case& c : cases) EXPECT_EQ(TagValue(c.line), c.value) << c.line;
}

TEST(PgnHeader, TagLines) {
  TTagList tags;
  TEventData h;
  h.OtherTags = &tags;
  ClearGameHeader(h);
  const char* const lines[] = {
      "[Event \"Club \"Open\" 2009\"]", "[site \"Here\"]",  "[White \"?\"]",
      "[Black \"Miller, J\"]",          "[Date \"2009.??.??\"]",
      "[EventDate \"2008.06.20\"]",     "[Round \"3.1\"]",  "[WhiteElo \"2310\"]",
      "[BlackElo \"x\"]",               "[PlyCount \"81\"]", "[TimeControl \"300+5\"]",
      "[MetaKeywords \"ab\"]",          "[MetaKeywords \"cd\"]", "[Result \"1-0\"]",
      "[ECO \"B01\"]",                  "[Opening \"Scandinavian\"]", "[SetUp \"1\"]",
      "[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]", "[WhiteTeam \"x\"]"};
  for (const char* line : lines) ParseTagLine(h, line);
  EXPECT_EQ(h.Event, "Club ");
  EXPECT_EQ(h.Site, "Here");
  EXPECT_EQ(h.White, "");
  EXPECT_EQ(h.Black, "Miller, J");
  EXPECT_EQ(h.Year, 2009);
  EXPECT_EQ(h.Month, 0);
  EXPECT_EQ(h.Day, 0);
  EXPECT_EQ(h.EventYear, 2008);
  EXPECT_EQ(h.EventMonth, 6);
  EXPECT_EQ(h.EventDay, 20);
  EXPECT_EQ(h.Round, 0);
  EXPECT_EQ(h.WhiteElo, 2310);
  EXPECT_EQ(h.BlackElo, 0);
  // 81 plies are 41 moves, because a last move by White alone counts as a full one.
  EXPECT_EQ(h.MoveCount, 41);
  EXPECT_EQ(h.TimeControlBase, 300);
  EXPECT_EQ(h.TimeControlIncrement, 5);
  EXPECT_EQ(h.MetaKeywords, "abcd");
  EXPECT_EQ(h.Result, "1-0");
  EXPECT_EQ(h.ECO, "B01");
  EXPECT_EQ(h.FEN, "8/8/8/8/8/8/8/8 w - - 0 1");
  // SetUp has no field checked here and is not kept in the list either, so two tags remain.
  ASSERT_EQ(tags.Count(), 2);
  EXPECT_EQ(tags[0], "[Opening \"Scandinavian\"]");
  EXPECT_EQ(tags[1], "[WhiteTeam \"x\"]");
}

TEST(PgnHeader, NumbersThatAreNoMoveCountOrTimeControl) {
  struct Case {
    const char* line;
    int moveCount;
    int base;
  };
  // A negative or unreadable ply count gives 0. The time control must be base + increment, where
  // blanks are allowed; the form with a slash gives 0.
  const Case cases[] = {{"[PlyCount \"0\"]", 0, 0},
                        {"[PlyCount \"abc\"]", 0, 0},
                        {"[PlyCount \"-4\"]", 0, 0},
                        {"[PlyCount \"1\"]", 1, 0},
                        {"[TimeControl \"40/7200\"]", 0, 0},
                        {"[TimeControl \" 60 + 1 \"]", 0, 60}};
  for (const Case& c : cases) {
    TEventData h;
    ParseTagLine(h, c.line);  // no tag list: nothing else is stored
    EXPECT_EQ(h.MoveCount, c.moveCount) << c.line;
    EXPECT_EQ(h.TimeControlBase, c.base) << c.line;
  }
}

TEST(PgnHeader, SortedTagListIgnoresDuplicates) {
  TTagList tags;
  tags.Sorted = true;
  tags.IgnoreDuplicates = true;
  TEventData h;
  h.OtherTags = &tags;
  // The third line repeats the first and is dropped, and sorting moves the second to the front.
  for (const char* l : {"[Opening \"b\"]", "[Annotated \"a\"]", "[Opening \"b\"]"})
    ParseTagLine(h, l);
  ASSERT_EQ(tags.Count(), 2);
  EXPECT_EQ(tags[0], "[Annotated \"a\"]");
}

TEST(PgnHeader, IsPgnFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(REDUDE_TEST_OUTPUT_DIR) / "pgn_header";
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  std::string late;
  for (int i = 0; i < 999; ++i) late += "x\n";
  std::string tooLate = late + "x\n[Event \"a\"]\n";
  late += "[Event \"a\"]\n";
  std::string blanks(2000, '\n');
  struct Case {
    std::string file;
    bool pgn;
  };
  const Case cases[] = {
      {write("real.pgn", "\n[Event \"F/S Return Match\"]\r\n[Site \"?\"]\r\n\r\n1. e4 e5 *\r\n"), true},
      {write("text.txt", "just some text\nwith [event \"lower case\"]\n"), false},
      {write("empty.pgn", ""), true},
      {write("blank.pgn", blanks), true},
      {write("late.pgn", late), true},
      {write("toolate.pgn", tooLate), false},
      {(dir / "missing.pgn").string(), false},
      {dir.string(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPGNFile(c.file), c.pgn) << c.file;
}

TEST(PgnHeader, PercentOf) {
  // Fractions are cut towards zero, not rounded: 66.67 gives 66 and -33.3 gives -33. A total of 0
  // gives 0 instead of a division by zero.
  EXPECT_EQ(PercentOf(1, 3), 33);
  EXPECT_EQ(PercentOf(2, 3), 66);
  EXPECT_EQ(PercentOf(5, 0), 0);
  EXPECT_EQ(PercentOf(-1, 3), -33);
  EXPECT_EQ(PercentOf(3, 3), 100);
}
