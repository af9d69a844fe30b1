#pragma once
// VCL-style font: a name, a point size, a style set and a colour, copied with
// Assign. Names of the usual system fonts are mapped to fonts installed here
// (one table), and sizes become pixel heights at 96 dpi, so that text metrics
// and therefore layouts are the same on every machine.

#include <QColor>
#include <QFont>
#include <QString>

namespace vcl {

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

inline const QColor clBlack{0, 0, 0};
inline const QColor clWhite{255, 255, 255};
inline const QColor clBtnFace{240, 240, 240};
inline const QColor clWindow{255, 255, 255};

constexpr int ScreenPixelsPerInch = 96;

// The installed family that stands in for a system font name; unknown names
// fall back to the sans-serif stand-in.
QString SubstituteFontFamily(const QString& name);

class TFont {
 public:
  QString Name = QStringLiteral("MS Sans Serif");
  int Size = 8;  // points
  TFontStyles Style = 0;
  QColor Color = clBlack;

  void Assign(const TFont& other) { *this = other; }
  bool Bold() const { return (Style & fsBold) != 0; }
  // Character height in pixels, as the VCL derives it from the point size.
  int PixelHeight() const;
  QFont ToQFont() const;

  bool operator==(const TFont&) const = default;
};

}  // namespace vcl
