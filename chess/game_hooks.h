// What the built-in player and the opening library call in the game and the
// shell: 3D figures, views, messages. The game implements it; the null
// version does nothing (tests, and a game without views).
#pragma once

#include <cstdint>
#include <string>

class IGameHooks {
 public:
  virtual ~IGameHooks() = default;

  // The 3D view is active.
  virtual bool GrafikMode() = 0;
  // Index of the 3D figure on board square (x, y) (x file 0..7 from a,
  // y row 0..7 from rank 8), -1 when none.
  virtual int FindFigureAt(int x, int y) = 0;
  virtual void PlayAttack(int figure) = 0;
  virtual void PlaceCapturedFigure(int figure) = 0;
  virtual int PieceCodeToKind(int pieceCode) = 0;
  virtual void ChangeFigureKindAt(int x, int y, int kind) = 0;
  virtual void PlayPromotionSound() = 0;
  // Rebuilds figures and the 2D board from the game board (2D view).
  virtual void RebuildFiguresFromBoard() = 0;
  // Shows the move of that move-stack record on the 2D board and the figures.
  virtual void ApplyMoveToViews(int moveIndex, bool flag) = 0;
  virtual void ShowCenterMessage(const std::string& text, int fontSize, int position,
                                 uint32_t colour) = 0;
  // A message box with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // A warning box with an OK button.
  virtual void ShowWarning(const std::string& text) = 0;
  // A warning box, after which the program ends.
  virtual void FatalError(const std::string& text) = 0;
};

class TNullGameHooks : public IGameHooks {
 public:
  bool GrafikMode() override { return false; }
  int FindFigureAt(int, int) override { return -1; }
  void PlayAttack(int) override {}
  void PlaceCapturedFigure(int) override {}
  int PieceCodeToKind(int pieceCode) override { return pieceCode < 0 ? -pieceCode : pieceCode; }
  void ChangeFigureKindAt(int, int, int) override {}
  void PlayPromotionSound() override {}
  void RebuildFiguresFromBoard() override {}
  void ApplyMoveToViews(int, bool) override {}
  void ShowCenterMessage(const std::string&, int, int, uint32_t) override {}
  void ShowMessage(const std::string&) override {}
  void ShowWarning(const std::string&) override {}
  void FatalError(const std::string&) override {}
};

// The shared do-nothing instance.
IGameHooks& NullGameHooks();
