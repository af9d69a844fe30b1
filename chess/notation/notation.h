// TNotation: the notation control. It keeps the moves of the game as a tree
// with alternative lines, comments and annotations, lays them out as one text
// and paints it, lets the user walk the tree, and reads and writes PGN.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "chess/board.h"
#include "chess/notation/notationtree.h"
#include "chess/notation/pgnencoding.h"
#include "chess/pgn_header.h"
#include "platform/vcl/vclcanvas.h"
#include "platform/vcl/vclcontrols.h"

class TNotation;

class TNotatPaintbox : public vcl::TPaintBox {
 public:
  explicit TNotatPaintbox(TNotation* owner);
  void Paint(vcl::TCanvas& canvas) override;
  void MouseDown(Qt::MouseButton button, int x, int y) override;

 private:
  TNotation* owner_;
};

class TNotatScrollbar : public vcl::TScrollBar {
 public:
  explicit TNotatScrollbar(TNotation* owner);
  void Change() override;

 private:
  TNotation* owner_;
};

using TMoveChangeEvent = std::function<void(TNotation* sender, TZug zug, TRedudebrett stellung, bool nextMove)>;
using TErrorEvent = std::function<void(TNotation* sender, const QString& fehlermeldung)>;
using TNotifyEvent = std::function<void(TNotation* sender)>;
using TFischerInfoEvent = std::function<void(TNotation* sender, TFischerInfo fischerInfo)>;

// Answers the variation chooser in place of the modal window: given its
// caption and entries (the first selected), returns -1 to cancel or the index
// of the chosen entry.
using TChooserHook = std::function<int(const QString& caption, const QStringList& entries)>;

// One display line: where it starts in the game text (1-based) and its font.
struct TNotatLine {
  int start = 1;
  const vcl::TFont* font = nullptr;
};

// One comment of the game text: 1-based position of its "{" and its length.
struct TNotatComment {
  int position = 0;
  int length = 0;
};

class TNotation : public vcl::TCustomPanel {
 public:
  explicit TNotation(QWidget* parent = nullptr);
  ~TNotation() override;
  TNotation(const TNotation&) = delete;
  TNotation& operator=(const TNotation&) = delete;

  // Properties.
  bool Ueberschrift() const { return ueberschrift_; }
  void SetUeberschrift(bool on);
  bool English() const { return english_; }
  void SetEnglish(bool on);
  const vcl::TFont& FontHeadLine() const { return fontHeadLine_; }
  void SetFontHeadLine(const vcl::TFont& font);
  const vcl::TFont& FontComment() const { return fontComment_; }
  void SetFontComment(const vcl::TFont& font);
  const vcl::TFont& Font0Var() const { return font0Var_; }
  void SetFont0Var(const vcl::TFont& font);
  const vcl::TFont& Font1Var() const { return font1Var_; }
  void SetFont1Var(const vcl::TFont& font);
  const vcl::TFont& Font2Var() const { return font2Var_; }
  void SetFont2Var(const vcl::TFont& font);
  uint16_t Indent0Var() const { return indent0Var_; }
  void SetIndent0Var(uint16_t v);
  uint16_t Indent1Var() const { return indent1Var_; }
  void SetIndent1Var(uint16_t v);
  uint16_t Indent2Var() const { return indent2Var_; }
  void SetIndent2Var(uint16_t v);
  bool AutoBold = true;
  uint16_t Zeilenabstand() const { return zeilenabstand_; }
  void SetZeilenabstand(uint16_t v);
  uint16_t BevelWidthNotat() const { return bevelWidthNotat_; }
  void SetBevelWidthNotat(uint16_t v);
  uint16_t BorderWidthNotat() const { return borderWidthNotat_; }
  void SetBorderWidthNotat(uint16_t v);

  // Events.
  TMoveChangeEvent OnMoveChange;
  TErrorEvent OnError;
  TNotifyEvent On50MovesRule;
  TNotifyEvent On3Repetition;
  TNotifyEvent OnGameChanged;
  TFischerInfoEvent OnFischerInfo;
  TChooserHook ChooserHook;

  // Game and moves.
  void NewGame();
  void SetStartPosition(const TRedudebrett& board, const TZug& state, int moveNumber);
  bool AddMove(TZug move);
  bool GetCurrentZug(TZug& move) const;
  void MoveNumberPrefix(QString& text) const;
  void MoveToSAN(const TZug& move, QString& text);
  void SetGameChanged(bool flag);
  bool GameChanged() const { return gameChanged_; }

  // Navigation.
  void StepBack();
  void StepForward();
  void JumpBack();
  void JumpForward();
  void GotoStart();
  void GotoEnd();
  int Choice() const { return choice_; }

  // PGN. LoadPGN replaces the game by the one the text holds (ReadPGNGame);
  // on failure OnError tells why and what was read before it stays.
  void LoadPGN(const QString& text);
  int WritePGN(bool toClipboard, QString& text);
  int GetPGNText(QString& text);
  void CopyPGNToClipboard();

  // Display.
  void Layout();
  void ScrollToCurrent();
  void PaintNotation(vcl::TCanvas& canvas);
  void ClickAt(int x, int y);
  // Makes the node at a 1-based text position current; false when none is there.
  bool ResolveTextPosition(int position);
  void LineUpDown(bool down);

  // Read access for the game, the tests and the benchmarks.
  const TPartiedaten& Partiedaten() const { return partie_; }
  TPartiedaten& Partiedaten() { return partie_; }
  const TVariante* RootLine() const { return root_; }
  TBaum* CurrentNode() const { return current_; }
  const TRedudebrett& WorkingBoard() const { return board_; }
  const TZug& WorkingState() const { return state_; }
  const QString& GameText() const { return text_; }
  const std::vector<TNotatLine>& DisplayLines() const { return lines_; }
  const std::vector<TNotatComment>& Comments() const { return comments_; }
  int LineHeight() const { return lineHeight_; }
  int HeaderLength() const { return headerLength_; }
  TNotatPaintbox* PaintBox() const { return paintBox_; }
  TNotatScrollbar* ScrollBar() const { return scrollBar_; }
  const vcl::TFont& BoldFont() const { return boldFont_; }
  // The display line (0-based) that holds a text position, or -1.
  int LineOfPosition(int position) const;
  int IndentOf(const vcl::TFont* font) const;
  // The first and last visible line, counted from 1.
  void VisibleRange(int& first, int& last) const;

  void WMSize() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class TNotatPaintbox;
  friend struct TNotationTestAccess;

  // Model.
  void ResetToStart(bool fireMoveChange);
  void ClearTree();
  void MakeBoardMove();
  void UnmakeBoardMove();
  void MakeMoveOn(TRedudebrett& board, const TZug& move) const;
  void UnmakeMoveOn(TRedudebrett& board, const TZug& move) const;
  int FindAttackers(int kind, int target, bool opponent);
  int FindAttackersOn(const TRedudebrett& board, int side, int kind, int target, bool storeCells);
  int FindKingCell(const TRedudebrett& board, int side) const;
  QString PieceLetter(int kind) const;
  // MoveToSAN's text appended to Text.
  void AppendSAN(const TZug& move, QString& text);
  void ReportMoveError();
  void ComputeLineHeight();
  void FireMoveChange(bool nextMove);
  // Replays the tree from the start to node; node becomes current.
  void MakeCurrent(TBaum* node);

  // Layout.
  void LayoutMoves(TBaum* node);
  void LineBreak(const vcl::TFont* font);
  void AddLine(int start, const vcl::TFont* font);
  void CutLines();
  int ScrollTarget() const;
  int VisibleRows() const;
  bool InsideComment(int position) const;
  int CharWidth(QChar c, const vcl::TFont* font);
  int TextWidthFrom(int from, int to, const vcl::TFont* lineFont);
  TBaum* NodeAtColumn(int column) const;

  // Chooser.
  int AskVariation(TBaum* candidate, bool fromStart);

  QString ConvertMoveText(const QString& laidOut) const;

  // Child controls.
  TNotatPaintbox* paintBox_ = nullptr;
  TNotatScrollbar* scrollBar_ = nullptr;
  vcl::TMeasureCanvas measure_;

  // Properties.
  bool ueberschrift_ = false;
  bool english_ = false;
  vcl::TFont fontHeadLine_, fontComment_, font0Var_, font1Var_, font2Var_;
  vcl::TFont boldFont_;
  vcl::TFont mainFont_;  // the font of the main line in the last layout
  uint16_t indent0Var_ = 2, indent1Var_ = 10, indent2Var_ = 18;
  uint16_t zeilenabstand_ = 3;
  uint16_t bevelWidthNotat_ = 1, borderWidthNotat_ = 0;
  int lineHeight_ = 14;
  bool gameChanged_ = false;

  // Game and working position.
  TPartiedaten partie_;
  TTagList otherTags_;
  TRedudebrett board_ = StartBoard;
  TZug state_{};
  std::vector<int> candidates_;
  uint8_t moveError_ = 0;
  QString text_;

  // Tree.
  TVariante* root_ = nullptr;
  TBaum* current_ = nullptr;
  TVariante* cursor_ = nullptr;

  // Display state.
  std::vector<TNotatLine> lines_;
  std::vector<TNotatComment> comments_;
  std::vector<TBaum*> nodesInText_;  // laid-out nodes in text order
  int headerLength_ = 0;
  int depth_ = 0;
  int halfMoves_ = 0;
  bool numberBeforeBlack_ = false;
  const vcl::TFont* layoutMainFont_ = nullptr;
  TRedudebrett layoutSavedBoard_{};
  TZug layoutSavedState_{};
  struct WidthCache {
    vcl::TFont font;
    std::array<int, 256> widths{};
    bool valid = false;
  };
  std::map<const vcl::TFont*, WidthCache> widthCache_;
  const vcl::TFont* lastWidthFont_ = nullptr;
  std::array<int, 256>* lastWidths_ = nullptr;

  // Chooser.
  int choice_ = -2;
};
