#pragma once
// VCL-style canvas: a font, a brush and a pen colour, text drawn at its top-left
// corner on the brush colour (opaque, as TextOut does with a solid brush), and
// text measured in whole pixels. TMeasureCanvas measures on an off-screen bitmap
// so that results do not depend on the screen.

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <memory>

#include "platform/vcl/vclfont.h"

namespace vcl {

enum class TBrushStyle { bsSolid, bsClear };

struct TBrush {
  QColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

struct TPen {
  QColor Color = clBlack;
};

// Measures text in the font last set; the metrics object is rebuilt only when
// the font changes.
class TMeasureCanvas {
 public:
  TMeasureCanvas();
  void SetFont(const TFont& font);
  const TFont& Font() const { return font_; }
  int TextWidth(const QString& text) const;
  int CharWidth(QChar c) const;
  int TextHeight(const QString& text) const;

 private:
  QImage bitmap_;
  TFont font_;
  std::unique_ptr<QFontMetrics> metrics_;
};

// Paints on a device through a QPainter owned by the caller.
class TCanvas {
 public:
  explicit TCanvas(QPainter& painter) : painter_(painter) {}
  TFont Font;
  TBrush Brush;
  TPen Pen;

  void FillRect(const QRect& rect);
  // Draws text with its cell's top-left corner at (x, y); a solid brush fills
  // the text's cell first.
  void TextOut(int x, int y, const QString& text);
  int TextWidth(const QString& text) const;
  int TextHeight(const QString& text) const;
  QPainter& Painter() { return painter_; }

 private:
  QPainter& painter_;
};

}  // namespace vcl
