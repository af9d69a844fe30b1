/*
 * Both canvases measure through QFontMetrics bound to their own paint device, so text sizes follow
 * that device's resolution.
 */
#include "platform/vcl/vclcanvas.h"

namespace vcl {

TMeasureCanvas::TMeasureCanvas() : bitmap_(1, 1, QImage::Format_RGB32) {
  bitmap_.setDotsPerMeterX(3780);  // 96 dpi
  bitmap_.setDotsPerMeterY(3780);
  SetFont(TFont());
}

void TMeasureCanvas::SetFont(const TFont& font) {
  // The null check lets the constructor's default font build the first metrics even if it equals
  // font_, so the measuring calls have an object to use.
  if (metrics_ && font == font_) return;
  font_ = font;
  metrics_ = std::make_unique<QFontMetrics>(font_.ToQFont(), &bitmap_);
}

int TMeasureCanvas::TextWidth(const QString& text) const { return metrics_->horizontalAdvance(text); }

int TMeasureCanvas::CharWidth(QChar c) const { return metrics_->horizontalAdvance(c); }

int TMeasureCanvas::TextHeight(const QString&) const { return metrics_->height(); }

void TCanvas::FillRect(const QRect& rect) { painter_.fillRect(rect, Brush.Color); }

void TCanvas::TextOut(int x, int y, const QString& text) {
  QFont font = Font.ToQFont();
  painter_.setFont(font);
  QFontMetrics fm(font, painter_.device());
  if (Brush.Style == TBrushStyle::bsSolid)
    painter_.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), Brush.Color);
  painter_.setPen(Font.Color);
  // drawText places the baseline, so the ascent moves it down from the cell's top: y = 10 with an
  // ascent of 12 draws at 22.
  painter_.drawText(x, y + fm.ascent(), text);
}

int TCanvas::TextWidth(const QString& text) const {
  return QFontMetrics(Font.ToQFont(), painter_.device()).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString&) const {
  return QFontMetrics(Font.ToQFont(), painter_.device()).height();
}

}  // namespace vcl
