// The VCL-meaning helpers the notation stands on.
#include <QFontInfo>
#include <gtest/gtest.h>

#include "platform/vcl/clipboard.h"
#include "platform/vcl/vclcanvas.h"
#include "platform/vcl/vclcontrols.h"
#include "platform/vcl/vclfont.h"

namespace {

// Checks the vcl helpers at their edges: font substitution and pixel sizes, panel insets, scroll
// bar limits and the clipboard. The tests build their own objects and compare them with fixed
// results. The clipboard test alone replaces a shared backend, and it passes an empty one when it
// is done.
TEST(VclFont, SystemNamesMapToInstalledFonts) {
  const std::pair<const char*, const char*> cases[] = {
      {"MS Sans Serif", "Liberation Sans"}, {"arial", "Liberation Sans"},
      {"Tahoma", "DejaVu Sans"},            {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},   {"Unknown Font", "Liberation Sans"},
      {"DejaVu Sans Mono", "DejaVu Sans Mono"},
  };
  for (auto [name, family] : cases) {
    EXPECT_EQ(vcl::SubstituteFontFamily(name).toStdString(), family) << name;
    vcl::TFont f;
    f.Name = name;
    // QFontInfo reports the font Qt really resolved, not the one asked for.
    EXPECT_EQ(QFontInfo(f.ToQFont()).family().toStdString(), family) << name << " is not installed";
  }
}

TEST(VclFont, PointSizesBecomePixelsAt96Dpi) {
  vcl::TFont f;
  // 8 * 96 / 72 is 10.67, giving 11; 10 pt is 13.33, giving 13.
  EXPECT_EQ(f.PixelHeight(), 11);  // 8 pt
  f.Size = 10;
  EXPECT_EQ(f.PixelHeight(), 13);
  vcl::TFont g;
  g.Assign(f);
  EXPECT_EQ(g, f);
  vcl::TMeasureCanvas m;
  m.SetFont(f);
  int plain = m.TextWidth("Nf3 Nc6");
  f.Style = vcl::fsBold;
  m.SetFont(f);
  EXPECT_GT(m.TextWidth("Nf3 Nc6"), plain);
  EXPECT_GT(m.TextHeight("Mg"), 10);
}

TEST(VclControls, PanelInsetAndScrollBarLargeChange) {
  vcl::TCustomPanel p;
  p.resize(100, 80);
  p.SetBevelOuter(vcl::TBevelCut::bvLowered);
  p.SetBevelWidth(2);
  p.SetBorderWidth(3);
  // Outer bevel 2 plus border 3 insets each side by 5; the inner bevel below adds another 2.
  EXPECT_EQ(p.ClientRectInset(), QRect(5, 5, 90, 70));
  p.SetBevelInner(vcl::TBevelCut::bvRaised);
  EXPECT_EQ(p.ClientRectInset(), QRect(7, 7, 86, 66));
  vcl::TScrollBar s(Qt::Vertical);
  s.SetLargeChange(-4);
  EXPECT_EQ(s.LargeChange(), 1);
  s.SetMax(-3);
  EXPECT_EQ(s.Max(), 0);
}

TEST(VclClipboard, SeamTakesTheText) {
  QString stored;
  // Both lambdas refer to the local string, so the backend must be replaced before this test
  // returns.
  vcl::SetClipboardBackend({[&](const QString& t) { stored = t; }, [&] { return stored; }});
  vcl::ClipboardSetText("1.e4 *");
  EXPECT_EQ(vcl::ClipboardText(), "1.e4 *");
  vcl::SetClipboardBackend({});
}

}  // namespace
