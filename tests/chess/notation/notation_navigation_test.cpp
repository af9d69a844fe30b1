// Walking the tree: steps, jumps, the keys, and the variation chooser answered
// through its hook.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "chess/notation/notationchooser.h"
#include "moves.h"

namespace {

// 1.e4 (1.d4 d5) e5 2.Nf3 (2.f4) 2...Nc6 3.Bb5
struct Tree {
  TNotation n;
  std::vector<TBaum*> main;
  // The constructor sets both: d4 hangs from main[0] and f4 from main[2], the moves they replace.
  TVariante* d4 = nullptr;
  TVariante* f4 = nullptr;
  std::vector<bool> events;  // NextMove of each OnMoveChange
  std::vector<QStringList> asked;
  // Index the hook hands back as the chooser's result: 0 takes the main move, 1 the first
  // variation, -1 cancels.
  int answer = 0;
  int beeps = 0;

  Tree() {
    n.SetBounds(0, 0, 600, 300);
    n.SetEnglish(true);
    Game g;
    PlayAll(n, g, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"});
    main = MainLine(n);
    // A variation's moves must come from a Game that stands before the move they replace. 1.d4
    // replaces the first move, so a starts fresh; 2.f4 replaces 2.Nf3, so b first replays 1.e4 e5.
    Game a;
    TZug d4m = a.Play("d2d4");
    d4 = TNotationTestAccess::AddVariation(n, main[0], {d4m, a.Play("d7d5")});
    Game b;
    for (const char* m : {"e2e4", "e7e5"}) b.Play(m);
    f4 = TNotationTestAccess::AddVariation(n, main[2], {b.Play("f2f4")});
    n.OnMoveChange = [this](TNotation*, TZug, TRedudebrett, bool next) { events.push_back(next); };
    n.ChooserHook = [this](const QString&, const QStringList& entries) {
      asked.push_back(entries);
      return answer;
    };
    vcl::SetMessageBeepHandler([this] { ++beeps; });
    // Going to the start raises a move change of its own, so the list is cleared after it and each
    // test counts from zero.
    n.GotoStart();
    events.clear();
  }
  // The handler is global and holds this Tree's pointer, so it must be taken out before the Tree
  // is gone.
  ~Tree() { vcl::SetMessageBeepHandler(nullptr); }

  // sendEvent delivers the key before it returns, so a test can check the current node on the next
  // line.
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&n, &press);
  }
};

TEST(NotationNavigation, ChooserPicksAVariationOrCancels) {
  Tree t;
  t.answer = -1;
  t.n.StepForward();
  ASSERT_EQ(t.asked.size(), 1u);
  EXPECT_EQ(t.asked[0], (QStringList{"A) 1.e4", "B) 1.d4"}));
  EXPECT_EQ(t.n.CurrentNode(), nullptr);
  EXPECT_TRUE(t.events.empty());
  // Choice reports the cancelled answer, while the current node and the events stay as they were.
  EXPECT_EQ(t.n.Choice(), -1);

  t.answer = 1;
  t.n.StepForward();
  EXPECT_EQ(t.n.CurrentNode(), t.d4->first);
  EXPECT_EQ(t.events, std::vector<bool>{true});
  Game g;
  g.Play("d2d4");
  EXPECT_EQ(t.n.WorkingBoard(), g.board);
  t.n.StepForward();
  EXPECT_EQ(t.n.CurrentNode(), t.d4->first->next);
  // After the variation's last move the step goes on with the next numbered
  // move written after it, with a beep.
  t.n.StepForward();
  EXPECT_EQ(t.n.CurrentNode(), t.main[1]);  // 1...e5
  EXPECT_EQ(t.beeps, 1);
  // This move is reported with next false, because the board does not follow by one move: it goes
  // from 1.d4 d5 to 1.e4 e5.
  EXPECT_EQ(t.events.back(), false);
  Game m;
  m.Play("e2e4");
  m.Play("e7e5");
  EXPECT_EQ(t.n.WorkingBoard(), m.board);
}

TEST(NotationNavigation, ChooserEntriesForBlackAndTheMainChoice) {
  Tree t;
  t.n.StepForward();  // answer 0: the main move
  EXPECT_EQ(t.n.CurrentNode(), t.main[0]);
  t.n.StepForward();
  // 1...e5 has no alternative, so the count stays at the one question asked for the first move.
  EXPECT_EQ(t.asked.size(), 1u);
  t.n.StepForward();  // 2.Nf3 has an alternative
  ASSERT_EQ(t.asked.size(), 2u);
  EXPECT_EQ(t.asked[1], (QStringList{"A) 2.Nf3", "B) 2.f4"}));
  EXPECT_EQ(t.n.CurrentNode(), t.main[2]);
  EXPECT_EQ(t.events, (std::vector<bool>{true, true, true}));
}

TEST(NotationNavigation, StepBackFromAnAlternativeGoesBeforeTheReplacedMove) {
  Tree t;
  TNotationTestAccess::SetCurrent(t.n, t.f4->first);
  // Drops whatever SetCurrent reported, so that the counts below belong to the steps back.
  t.events.clear();
  t.n.StepBack();
  EXPECT_EQ(t.n.CurrentNode(), t.main[1]);
  EXPECT_EQ(t.events, std::vector<bool>{false});
  Game g;
  g.Play("e2e4");
  g.Play("e7e5");
  EXPECT_EQ(t.n.WorkingBoard(), g.board);
  // A node's move also carries the state after it, so the working state equals the move of the
  // node stood on.
  EXPECT_EQ(t.n.WorkingState(), t.main[1]->move);
  t.n.StepBack();
  t.n.StepBack();
  EXPECT_EQ(t.n.CurrentNode(), nullptr);
  EXPECT_EQ(t.n.WorkingBoard(), StartBoard);
  t.n.StepBack();  // at the start: nothing
  // Three steps changed the position: 2.f4 to 1...e5, then to 1.e4, then to the start. The fourth
  // adds no event.
  EXPECT_EQ(t.events.size(), 3u);
}

TEST(NotationNavigation, JumpsAndEnds) {
  Tree t;
  TNotationTestAccess::SetCurrent(t.n, t.main[4]);  // 3.Bb5
  t.n.JumpBack();  // before the branching 2.Nf3
  EXPECT_EQ(t.n.CurrentNode(), t.main[1]);
  t.n.JumpBack();  // e5 follows the branching 1.e4: to the start
  EXPECT_EQ(t.n.CurrentNode(), nullptr);
  t.n.JumpForward();  // to the move before the next branching move
  EXPECT_EQ(t.n.CurrentNode(), t.main[1]);
  t.n.JumpForward();
  EXPECT_EQ(t.n.CurrentNode(), t.main[4]);
  std::size_t before = t.events.size();
  t.n.JumpForward();  // at the end of the line: nothing
  EXPECT_EQ(t.events.size(), before);
  // Starting inside the variation shows that GotoEnd does not stop at the end of the line it
  // stands in.
  TNotationTestAccess::SetCurrent(t.n, t.d4->first);
  t.n.GotoEnd();  // always the main line
  EXPECT_EQ(t.n.CurrentNode(), t.main[4]);
  t.n.GotoStart();
  EXPECT_EQ(t.n.CurrentNode(), nullptr);
  before = t.events.size();
  t.n.GotoStart();
  EXPECT_EQ(t.events.size(), before);
  EXPECT_EQ(t.n.WorkingBoard(), StartBoard);
}

TEST(NotationNavigation, KeysWalkTheTree) {
  Tree t;
  t.Key(Qt::Key_End);
  EXPECT_EQ(t.n.CurrentNode(), t.main[4]);
  t.Key(Qt::Key_Left);
  EXPECT_EQ(t.n.CurrentNode(), t.main[3]);
  // Page Up acts like JumpBack: from 2...Nc6 it goes before the branching 2.Nf3, to 1...e5.
  t.Key(Qt::Key_PageUp);
  EXPECT_EQ(t.n.CurrentNode(), t.main[1]);
  t.Key(Qt::Key_PageDown);
  EXPECT_EQ(t.n.CurrentNode(), t.main[4]);
  t.Key(Qt::Key_Home);
  EXPECT_EQ(t.n.CurrentNode(), nullptr);
  t.answer = 1;
  t.Key(Qt::Key_Right);
  EXPECT_EQ(t.n.CurrentNode(), t.d4->first);
  // Up and Down move to a move of the line above or below.
  TNotationTestAccess::SetCurrent(t.n, t.main[0]);
  // Compared by line and not by node, since the move reached by going down and up again need not
  // be the one started from.
  int line0 = t.n.LineOfPosition(t.main[0]->textColumn);
  t.Key(Qt::Key_Down);
  ASSERT_NE(t.n.CurrentNode(), t.main[0]);
  EXPECT_EQ(t.n.LineOfPosition(t.n.CurrentNode()->textColumn), line0 + 1);
  t.Key(Qt::Key_Up);
  EXPECT_EQ(t.n.LineOfPosition(t.n.CurrentNode()->textColumn), line0);
}

TEST(NotationChooser, StaysOnScreen) {
  QRect screen(0, 0, 1280, 1024);
  EXPECT_EQ(PlaceChooser({100, 200}, {255, 147}, screen), QPoint(100, 200));
  // A window that would cross the right or bottom edge is moved back until it touches it: 1200 +
  // 255 is past 1280, so x becomes 1025, and 1000 + 147 is past 1024, so y becomes 877. Each axis
  // is handled by itself, as the next check shows.
  EXPECT_EQ(PlaceChooser({1200, 1000}, {255, 147}, screen), QPoint(1280 - 255, 1024 - 147));
  EXPECT_EQ(PlaceChooser({1100, 10}, {255, 147}, screen), QPoint(1280 - 255, 10));
}

// The real window, answered by keys sent once its modal loop runs.
TEST(NotationChooser, TheWindowAnswersItsKeys) {
  struct Case {
    std::vector<int> keys;
    int choice;
  };
  // Return, Space and Right take the selected row, counted from 0; Escape and Left cancel with -1,
  // even after the selection has moved.
  const Case cases[] = {
      {{Qt::Key_Down, Qt::Key_Return}, 1}, {{Qt::Key_Escape}, -1},
      {{Qt::Key_Down, Qt::Key_Left}, -1},  {{Qt::Key_Space}, 0},
      {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}, 2},
  };
  for (const Case& c : cases) {
    QWidget owner;
    owner.setGeometry(50, 60, 200, 100);
    owner.show();
    QString caption;
    QSize size;
    // RunVariationChooser blocks in its own event loop, so the keys must be queued before the
    // call; the zero timer fires once that loop runs.
    QTimer::singleShot(0, [&] {
      QWidget* form = QApplication::activeModalWidget();
      // Without a window the caption and size stay unset and the checks after the call fail.
      if (!form) return;
      caption = form->windowTitle();
      size = form->size();
      QListWidget* list = form->findChild<QListWidget*>();
      for (int key : c.keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
      }
    });
    QTimer safety;  // never hang on a window nobody answers
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    // Rejecting the dialogs ends the modal loop, so an unanswered window gives a failed check
    // after ten seconds.
    safety.start(10000);
    int choice = RunVariationChooser(&owner, QStringLiteral("Select move"), {"A) 1.e4", "B) 1.d4", "C) 1.c4"});
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(caption, "Select move");
    EXPECT_EQ(size, QSize(255, 147));
  }
}

}  // namespace
