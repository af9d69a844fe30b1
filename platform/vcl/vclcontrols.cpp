/*
 * Connects Qt events to the virtual methods that derived controls override: resizes reach WMSize,
 * paint events reach Paint, mouse presses reach MouseDown and value changes reach Change. The
 * panel paints itself instead, from stored bevel and border settings whose setters request a
 * repaint. The beep goes to a process-wide handler when one is set.
 */
#include "platform/vcl/vclcontrols.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace vcl {

TCustomPanel::TCustomPanel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCustomPanel::SetBevelOuter(TBevelCut cut) { bevelOuter_ = cut; update(); }
void TCustomPanel::SetBevelInner(TBevelCut cut) { bevelInner_ = cut; update(); }
void TCustomPanel::SetBevelWidth(int width) { bevelWidth_ = width < 1 ? 1 : width; update(); }
void TCustomPanel::SetBorderWidth(int width) { borderWidth_ = width < 0 ? 0 : width; update(); }
void TCustomPanel::SetColor(const QColor& color) { color_ = color; update(); }

// Two bevels of width 2 and a border of 3 inset each side by 7, so a 100x50 panel leaves 86x36.
QRect TCustomPanel::ClientRectInset() const {
  int inset = borderWidth_;
  if (bevelOuter_ != TBevelCut::bvNone) inset += bevelWidth_;
  if (bevelInner_ != TBevelCut::bvNone) inset += bevelWidth_;
  return rect().adjusted(inset, inset, -inset, -inset);
}

QRect DrawBevel(QPainter& painter, QRect rect, TBevelCut cut, int width) {
  if (cut == TBevelCut::bvNone) return rect;
  QColor topLeft = cut == TBevelCut::bvRaised ? QColor(255, 255, 255) : QColor(160, 160, 160);
  QColor bottomRight = cut == TBevelCut::bvRaised ? QColor(160, 160, 160) : QColor(255, 255, 255);
  // Each pass draws a one-pixel ring and shrinks rect, so width 2 turns 10x10 into 6x6; a side of
  // one pixel or less ends the loop early.
  for (int i = 0; i < width && rect.width() > 1 && rect.height() > 1; ++i) {
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    rect.adjust(1, 1, -1, -1);
  }
  return rect;
}

void TCustomPanel::SetBounds(int left, int top, int width, int height) {
  setGeometry(left, top, width, height);
  // The resize event Qt holds back still arrives on show, so WMSize may run again for the same
  // size.
  if (!isVisible()) WMSize();
}

void TCustomPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), color_);
  QRect r = DrawBevel(painter, rect(), bevelOuter_, bevelWidth_);
  r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
  DrawBevel(painter, r, bevelInner_, bevelWidth_);
}

void TCustomPanel::resizeEvent(QResizeEvent*) { WMSize(); }

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
  // With this attribute Qt does not erase the background first, so Paint has to cover the whole
  // box.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TCanvas canvas(painter);
  canvas.Font = Font;
  canvas.Brush = Brush;
  canvas.Pen = Pen;
  Paint(canvas);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  MouseDown(event->button(), p.x(), p.y());
}

TScrollBar::TScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
  setMinimum(0);
  setMaximum(0);
  setSingleStep(1);
  // Connected last, so the setup above cannot reach Change; later, lowering the maximum below the
  // position moves the position and runs Change too.
  connect(this, &QScrollBar::valueChanged, this, [this](int) { Change(); });
}

namespace {
std::function<void()>& BeepHandler() {
  static std::function<void()> handler;
  return handler;
}
}  // namespace

void MessageBeep() {
  if (BeepHandler())
    BeepHandler()();
  else
    QApplication::beep();
}

// An empty handler brings the system beep back.
void SetMessageBeepHandler(std::function<void()> handler) { BeepHandler() = std::move(handler); }

}  // namespace vcl
