#pragma once
// VCL-style controls over Qt Widgets: a panel with outer and inner bevels and a
// border, a paint box whose painting goes through a TCanvas, a scroll bar with
// Position, Max and LargeChange and a Change notification, and MessageBeep.

#include <QScrollBar>
#include <QWidget>
#include <functional>

#include "platform/vcl/vclcanvas.h"

namespace vcl {

enum class TBevelCut { bvNone, bvLowered, bvRaised };

// A panel. Its client area is inset by BorderWidth and by BevelWidth for each
// bevel that is not bvNone, as in the VCL.
class TCustomPanel : public QWidget {
 public:
  explicit TCustomPanel(QWidget* parent = nullptr);

  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut cut);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut cut);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int width);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  QRect ClientRectInset() const;
  // Places the panel; a hidden panel gets its size message at once (Qt holds
  // resize events of hidden widgets back until they are shown).
  void SetBounds(int left, int top, int width, int height);

  // What the VCL does on WM_SIZE; called for every resize and for SendSizeMessage.
  virtual void WMSize() {}
  void SendSizeMessage() { WMSize(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  TBevelCut bevelOuter_ = TBevelCut::bvRaised;
  TBevelCut bevelInner_ = TBevelCut::bvNone;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  QColor color_ = clBtnFace;
};

// Draws a bevel of the given width inside rect and returns the rect inside it.
QRect DrawBevel(QPainter& painter, QRect rect, TBevelCut cut, int width);

// A paint box: Paint() is called with a canvas whose font, brush and pen start
// from the box's own; left mouse presses go to MouseDown.
class TPaintBox : public QWidget {
 public:
  explicit TPaintBox(QWidget* parent = nullptr);
  TFont Font;
  TBrush Brush;
  TPen Pen;

  virtual void Paint(TCanvas& canvas) = 0;
  virtual void MouseDown(Qt::MouseButton button, int x, int y) = 0;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
};

// A vertical or horizontal scroll bar; Change() runs after every change of the
// position, by the user or by SetPosition.
class TScrollBar : public QScrollBar {
 public:
  explicit TScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
  int Position() const { return value(); }
  void SetPosition(int position) { setValue(position); }
  int Max() const { return maximum(); }
  void SetMax(int max) { setMaximum(max < 0 ? 0 : max); }
  int LargeChange() const { return pageStep(); }
  // The VCL keeps LargeChange at 1 or more.
  void SetLargeChange(int step) { setPageStep(step < 1 ? 1 : step); }
  virtual void Change() {}
};

// The system's default message beep. Tests replace the sound with a handler.
void MessageBeep();
void SetMessageBeepHandler(std::function<void()> handler);

}  // namespace vcl
