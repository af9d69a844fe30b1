// The laid-out text and its display lines, painting (an offscreen snapshot
// with the current move inverted), clicks and cutting into lines.
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "moves.h"

namespace {

// 1.e4 e5 2.Nf3 (2.f4) 2...Nc6 with a comment on e5.
struct SmallGame {
  TNotation n;
  std::vector<TBaum*> main;
  TVariante* f4 = nullptr;

  explicit SmallGame(bool comment = false, int width = 600) {
    n.SetBounds(0, 0, width, 300);
    n.SetEnglish(true);
    Game g;
    PlayAll(n, g, {"e2e4", "e7e5", "g1f3", "b8c6"});
    main = MainLine(n);
    Game alt;
    for (const char* m : {"e2e4", "e7e5"}) alt.Play(m);
    f4 = TNotationTestAccess::AddVariation(n, main[2], {alt.Play("f2f4")});
    if (comment) SetComment(n, main[1], " the usual ");
  }
};

TEST(NotationLayout, SmallGameWithAVariation) {
  SmallGame s;
  EXPECT_EQ(s.n.GameText(), "1.e4 e5 2.Nf3 [2.f4] 2...Nc6   *");
  const auto& lines = s.n.DisplayLines();
  ASSERT_GE(lines.size(), 3u);
  const QString& t = s.n.GameText();
  EXPECT_EQ(lines[0].start, 1);
  EXPECT_EQ(lines[1].start, t.indexOf('[') + 1);
  EXPECT_EQ(lines[2].start, t.indexOf("2...Nc6") + 1);
  EXPECT_EQ(lines[1].font, &s.n.Font1Var());
  EXPECT_EQ(s.n.IndentOf(lines[1].font), s.n.Indent1Var());
  // AutoBold: a main line with alternatives is drawn in the bold font.
  EXPECT_EQ(lines[0].font, &s.n.BoldFont());
  EXPECT_EQ(lines[2].font, &s.n.BoldFont());
  // Nodes know their place in the text and their number.
  EXPECT_EQ(s.main[2]->textColumn, 9);
  EXPECT_EQ(s.main[2]->textLength, 5);
  EXPECT_EQ(s.main[3]->moveNumber, 2);
  EXPECT_EQ(s.f4->first->textColumn, t.indexOf("2.f4") + 1);
}

TEST(NotationLayout, PlainFontWithoutAlternativesAndBlackVariations) {
  TNotation n;
  n.SetBounds(0, 0, 600, 300);
  n.SetEnglish(true);
  Game g;
  PlayAll(n, g, {"e2e4", "e7e5", "g1f3"});
  EXPECT_EQ(n.DisplayLines()[0].font, &n.Font0Var());
  Game alt;
  alt.Play("e2e4");
  TNotationTestAccess::AddVariation(n, MainLine(n)[1], {alt.Play("c7c5"), alt.Play("g1f3")});
  // A variation that begins with Black's move is numbered with "..."; so is the
  // next Black move after it, but not White's move.
  EXPECT_EQ(n.GameText(), "1.e4 e5 [1...c5 2.Nf3] 2.Nf3   *");
}

TEST(NotationLayout, NestedVariationsUseBracketsThenParentheses) {
  TNotation n;
  n.SetBounds(0, 0, 900, 300);
  n.SetEnglish(true);
  Game g;
  PlayAll(n, g, {"e2e4", "e7e5"});
  Game a;
  TZug d4 = a.Play("d2d4");
  TZug d5 = a.Play("d7d5");
  TVariante* first = TNotationTestAccess::AddVariation(n, MainLine(n)[0], {d4, d5});
  Game b;
  b.Play("d2d4");
  TVariante* second = TNotationTestAccess::AddVariation(n, first->first->next, {b.Play("g8f6")});
  Game c;
  c.Play("d2d4");
  TNotationTestAccess::AddVariation(n, second->first, {c.Play("e7e6")});
  EXPECT_EQ(n.GameText(), "1.e4 [1.d4 d5 (1...Nf6 (1...e6))] 1...e5   *") << n.GameText().toStdString();
  const auto& lines = n.DisplayLines();
  int paren = n.GameText().indexOf('(') + 1;
  int line = n.LineOfPosition(paren);
  ASSERT_GE(line, 0);
  EXPECT_EQ(lines[line].start, paren);
  EXPECT_EQ(lines[line].font, &n.Font2Var());
}

TEST(NotationLayout, CommentsLoseTheirInnerBlanksAndAreListed) {
  SmallGame s(true);
  EXPECT_EQ(s.main[1]->comment, "{the usual}");
  EXPECT_EQ(s.n.GameText(), "1.e4 e5 {the usual} 2.Nf3 [2.f4] 2...Nc6   *");
  ASSERT_EQ(s.n.Comments().size(), 1u);
  EXPECT_EQ(s.n.Comments()[0].position, 9);
  EXPECT_EQ(s.n.Comments()[0].length, 11);
}

TEST(NotationLayout, HeaderLines) {
  TNotation n;
  n.SetBounds(0, 0, 600, 300);
  n.Partiedaten().header.White = "Anna";
  n.Partiedaten().header.Black = "Bert";
  n.Partiedaten().header.Event = "?";
  n.SetUeberschrift(true);
  EXPECT_EQ(n.GameText().left(n.HeaderLength()), "Anna - Bert  ");
  n.Partiedaten().header.Event = "Cup";
  n.Partiedaten().header.Year = 2009;
  n.Layout();
  EXPECT_EQ(n.GameText().left(n.HeaderLength()), "Anna - Bert Cup, , 2009  ");
  EXPECT_EQ(n.DisplayLines()[0].font, &n.FontHeadLine());
}

TEST(NotationLayout, LongLinesBreakAtBlanksAndLongWordsAreSplit) {
  TNotation n;
  n.SetBounds(0, 0, 260, 300);
  n.SetEnglish(true);
  Game g;
  PlayAll(n, g, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7"});
  const QString& t = n.GameText();
  ASSERT_GT(n.DisplayLines().size(), 2u);
  for (std::size_t i = 1; i + 2 < n.DisplayLines().size(); ++i)
    EXPECT_EQ(t[n.DisplayLines()[i].start - 2], ' ') << "line " << i << " does not start after a blank";
  // A comment word wider than the box is split two characters before the
  // first character that does not fit.
  SetComment(n, MainLine(n)[0], QString(60, 'x'));
  bool splitInside = false;
  for (const TNotatLine& l : n.DisplayLines())
    if (l.start > 1 && t[l.start - 2] == 'x' && t[l.start - 1] == 'x') splitInside = true;
  EXPECT_TRUE(splitInside);
  // A box too narrow for any character ends the cutting instead of looping.
  n.SetBounds(0, 0, 20, 300);
  EXPECT_FALSE(n.GameText().isEmpty());
}

QImage Snapshot(TNotation& n, const char* name) {
  n.show();
  QImage image = n.grab().toImage().convertToFormat(QImage::Format_RGB32);
  QString dir = QString::fromUtf8(REDUDE_TEST_OUTPUT_DIR) + "/notation";
  QDir().mkpath(dir);
  image.save(dir + "/" + name + ".png");
  return image;
}

TEST(NotationPainting, SnapshotShowsTheCurrentMoveInverted) {
  SmallGame s(true);
  TNotationTestAccess::SetCurrent(s.n, s.main[2]);  // 2.Nf3
  QImage image = Snapshot(s.n, "small_game");
  // The rectangle of the current move, in the control's coordinates.
  TNotation& n = s.n;
  int line = n.LineOfPosition(s.main[2]->textColumn);
  ASSERT_EQ(line, 0);
  QPoint origin = n.PaintBox()->geometry().topLeft();
  const TNotatLine& l = n.DisplayLines()[line];
  vcl::TMeasureCanvas m;
  m.SetFont(n.FontComment());
  int commentWidth = m.TextWidth("the usual");
  m.SetFont(*l.font);
  int before = m.TextWidth("1.e4 e5 ") + m.TextWidth(" ") + commentWidth;
  int width = m.TextWidth("2.Nf3");
  int height = m.TextHeight("Mg");
  QRect move(origin.x() + n.IndentOf(l.font) + before, origin.y(), width, height);
  // The longest black run on the row just below the cell's top.
  int y = move.top() + 1, runStart = -1, runLength = 0;
  for (int x = 0; x < image.width();) {
    if (qGray(image.pixel(x, y)) >= 40) { ++x; continue; }
    int x0 = x;
    while (x < image.width() && qGray(image.pixel(x, y)) < 40) ++x;
    if (x - x0 > runLength) { runLength = x - x0; runStart = x0; }
  }
  EXPECT_NEAR(runStart, move.left(), 4) << "the current move's background is black";
  EXPECT_NEAR(runLength, width, 4);
  int white = 0;
  for (int yy = move.top(); yy < move.bottom(); ++yy)
    for (int x = runStart; x < runStart + runLength; ++x)
      if (qGray(image.pixel(x, yy)) > 215) ++white;
  EXPECT_GT(white, runLength) << "its text is white";
  // A move that is not current is dark text on the panel's colour.
  QRect e4(origin.x() + n.IndentOf(l.font), origin.y(), m.TextWidth("1.e4"), height);
  int face = 0, faceTotal = 0;
  for (int y = e4.top(); y < e4.bottom(); ++y)
    for (int x = e4.left(); x < e4.right(); ++x) {
      ++faceTotal;
      if (image.pixel(x, y) == vcl::clBtnFace.rgb()) ++face;
    }
  EXPECT_GT(face, faceTotal / 2);
  // The variation's line is indented and painted below the first line.
  EXPECT_EQ(n.DisplayLines()[1].font, &n.Font1Var());
}

TEST(NotationMouse, ClickSelectsTheMoveOnceAndNothingInComments) {
  SmallGame s(true);
  TNotation& n = s.n;
  int fired = 0;
  bool nextMove = true;
  n.OnMoveChange = [&](TNotation*, TZug, TRedudebrett, bool next) {
    ++fired;
    nextMove = next;
  };
  vcl::TMeasureCanvas m;
  const TNotatLine& l = n.DisplayLines()[0];
  m.SetFont(*l.font);
  int indent = n.IndentOf(l.font);
  int y = n.LineHeight() / 2;
  // On "e5".
  n.ClickAt(indent + m.TextWidth("1.e4 e") + 1, y);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(nextMove);
  EXPECT_EQ(n.CurrentNode(), s.main[1]);
  Game g;
  g.Play("e2e4");
  g.Play("e7e5");
  EXPECT_EQ(n.WorkingBoard(), g.board);
  // On the blank between "1.e4" and "e5": the move after it.
  n.ClickAt(indent + m.TextWidth("1.e4") + 1, y);
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(n.CurrentNode(), s.main[1]);
  // Inside the comment: nothing.
  m.SetFont(n.FontComment());
  vcl::TMeasureCanvas lf;
  lf.SetFont(*l.font);
  n.ClickAt(indent + lf.TextWidth("1.e4 e5 ") + m.TextWidth("the u"), y);
  EXPECT_EQ(fired, 2);
  // Below the last line: nothing.
  n.ClickAt(indent, n.LineHeight() * 50);
  EXPECT_EQ(fired, 2);
  // The variation's move, on the second line.
  vcl::TMeasureCanvas v;
  v.SetFont(n.Font1Var());
  n.ClickAt(n.Indent1Var() + v.TextWidth("[2") + 1, n.LineHeight() + 2);
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(n.CurrentNode(), s.f4->first);
}

}  // namespace

namespace {

TEST(NotationProperties, FontsIndentsSpacingAndBorders) {
  TNotation n;
  n.SetBounds(0, 0, 400, 300);
  vcl::TFont big;
  big.Name = "Arial";
  big.Size = 12;
  vcl::TFont comment;
  comment.Size = 20;
  n.SetFontComment(comment);
  EXPECT_EQ(n.FontComment().Size, 8);  // capped at the largest move font
  n.SetFont0Var(big);
  EXPECT_EQ(n.Font1Var().Name, "Arial");
  EXPECT_EQ(n.Font2Var().Size, 12);
  vcl::TFont italic;
  italic.Name = "Courier New";
  italic.Size = 30;
  italic.Style = vcl::fsItalic;
  n.SetFont1Var(italic);
  EXPECT_EQ(n.Font1Var().Name, "Arial");  // only colour and style are taken
  EXPECT_EQ(n.Font1Var().Style, vcl::fsItalic);
  vcl::TMeasureCanvas m;
  m.SetFont(big);
  EXPECT_EQ(n.LineHeight(), m.TextHeight("Mg") + 3);
  EXPECT_EQ(n.ScrollBar()->LargeChange(), n.ScrollBar()->height() / n.LineHeight() - 1);
  n.SetZeilenabstand(7);
  EXPECT_EQ(n.LineHeight(), m.TextHeight("Mg") + 7);

  EXPECT_EQ(n.PaintBox()->geometry(), QRect(1, 1, 400 - 2 - 16, 298));
  n.SetBevelWidthNotat(0);  // ignored
  EXPECT_EQ(n.BevelWidthNotat(), 1);
  n.SetBevelWidthNotat(3);
  n.SetBorderWidthNotat(2);
  EXPECT_EQ(n.PaintBox()->geometry(), QRect(5, 5, 400 - 10 - 16, 290));
  EXPECT_EQ(n.ScrollBar()->geometry(), QRect(5 + 400 - 10 - 16, 5, 16, 290));
  n.SetIndent1Var(30);
  EXPECT_EQ(n.IndentOf(&n.Font1Var()), 30);
}

TEST(NotationScrolling, TheCurrentMoveStaysInView) {
  TNotation n;
  n.SetBounds(0, 0, 150, 80);
  n.SetEnglish(true);
  Game g;
  const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 60; ++i) n.AddMove(g.Play(moves[i % 4]));
  int lines = static_cast<int>(n.DisplayLines().size());
  int rows = n.PaintBox()->height() / n.LineHeight();
  ASSERT_GT(lines, rows + 2);
  EXPECT_EQ(n.ScrollBar()->Max(), lines - rows);
  // After each move the view followed the current move to the end.
  int first, last;
  n.VisibleRange(first, last);
  int line = n.LineOfPosition(n.CurrentNode()->textColumn) + 1;
  EXPECT_GE(line, first);
  EXPECT_LE(line, last);
  n.GotoStart();
  EXPECT_EQ(n.ScrollBar()->Position(), 0);
  for (int i = 0; i < 40; ++i) n.StepForward();
  n.VisibleRange(first, last);
  line = n.LineOfPosition(n.CurrentNode()->textColumn) + 1;
  EXPECT_GE(line, first);
  EXPECT_LE(line, last);
  EXPECT_GT(n.ScrollBar()->Position(), 0);
}

}  // namespace
