/*
 * Turns a VCL font description into a QFont. ToQFont resolves the name through
 * SubstituteFontFamily, which searches two constant tables, takes the height from PixelHeight, and
 * then switches off Qt features that could make text widths vary. Color is not carried over, since
 * a QFont has no colour.
 */
#include "platform/vcl/vclfont.h"

#include <array>
#include <utility>

namespace vcl {

namespace {

// System font names and the metric-compatible (or closest) fonts of this
// platform. Compared case-insensitively.
const std::array<std::pair<const char*, const char*>, 14> kSubstitutes{{
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Lucida Console", "DejaVu Sans Mono"},
}};

const char* const kInstalled[] = {"Liberation Sans", "Liberation Serif", "Liberation Mono",
                                  "Liberation Sans Narrow", "DejaVu Sans", "DejaVu Serif",
                                  "DejaVu Sans Mono"};

}  // namespace

QString SubstituteFontFamily(const QString& name) {
  for (const auto& [from, to] : kSubstitutes)
    if (name.compare(QLatin1String(from), Qt::CaseInsensitive) == 0) return QString::fromLatin1(to);
  // A name that is already an installed family passes through in the table's spelling: "dejavu
  // serif" becomes "DejaVu Serif".
  for (const char* family : kInstalled)
    if (name.compare(QLatin1String(family), Qt::CaseInsensitive) == 0) return QString::fromLatin1(family);
  return QStringLiteral("Liberation Sans");
}

int TFont::PixelHeight() const {
  // MulDiv(Size, 96, 72), rounded as the VCL does.
  int size = Size < 1 ? 1 : Size;
  // Adding 36, half the divisor, rounds to nearest: size 8 gives 804 / 72 = 11, where plain
  // division would give 10.
  return (size * ScreenPixelsPerInch + 36) / 72;
}

QFont TFont::ToQFont() const {
  QFont font(SubstituteFontFamily(Name));
  font.setPixelSize(PixelHeight());
  font.setBold(Style & fsBold);
  font.setItalic(Style & fsItalic);
  font.setUnderline(Style & fsUnderline);
  font.setStrikeOut(Style & fsStrikeOut);
  // Hinting changes advances from machine to machine; keep metrics exact.
  font.setHintingPreference(QFont::PreferNoHinting);
  // A glyph the family lacks is not borrowed from another font, whose metrics would differ.
  font.setStyleStrategy(QFont::NoFontMerging);
  font.setKerning(false);
  return font;
}

}  // namespace vcl
