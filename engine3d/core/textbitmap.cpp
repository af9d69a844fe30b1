// The text painter: texts become bitmaps on a black background (black is the
// transparent colour of the textures made from them), one line per CR, bold
// and without antialiasing so that no edge pixel blends into the background.
#include "engine3d/core/engine.h"
#include "platform/vcl/vclfont.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cmath>
#include <exception>

namespace {

constexpr TColor NearBlack = 0x101010;

QColor ColourOf(TColor c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QFont TextFont(const std::string& face, std::int32_t size) {
    vcl::TFont f;
    f.Name = QString::fromStdString(face.substr(0, 31));
    f.Size = size;
    f.Style = vcl::fsBold;
    QFont font = f.ToQFont();
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    return font;
}

// Trims spaces and control characters at both ends (CR LF pairs leave no trace).
QString TrimLine(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a].unicode() <= 32) ++a;
    while (b > a && s[b - 1].unicode() <= 32) --b;
    return s.mid(a, b - a);
}

// The next power of two at or above a positive need.
std::int32_t PowerOfTwoAbove(std::int32_t need) {
    return std::int32_t(std::lround(std::pow(2.0, std::ceil(std::log2(double(need))))));
}

struct TLayout {
    QStringList Lines;
    std::int32_t W0 = 0, H0 = 0;
};

// x of line i in a bitmap of width W; keeps TextRect's left at the smallest x.
std::int32_t DrawTextOnBitmap(TTextInfo& info, const TLayout& layout, const QFontMetrics& metrics,
                              std::int32_t i, std::int32_t width) {
    const std::int32_t w = metrics.horizontalAdvance(layout.Lines[i]);
    std::int32_t x;
    const std::uint8_t a = info.Alignment;
    if (a >= 4 && a <= 7)
        x = 0;
    else if (a >= 8 && a <= 11)
        x = width - w;
    else
        x = std::int32_t(std::nearbyint(double(width - w) / 2.0));
    // No line starts right of W - W0, so shorter lines stay with the widest.
    if (x + layout.W0 > width) x = width - layout.W0;
    if (x < 0) x = 0;
    if (info.TextRect.left < 0 || info.TextRect.left > x) info.TextRect.left = x;
    info.TextRect.top = 0;
    return x;
}

void PaintLines(QImage& target, TTextInfo& info, const TLayout& layout, const QFont& font,
                const QColor& colour, std::int32_t dx, std::int32_t dy, bool placeRect) {
    QPainter p(&target);
    p.setFont(font);
    p.setPen(colour);
    const QFontMetrics metrics(font);
    for (qsizetype i = 0; i < layout.Lines.size(); ++i) {
        TTextInfo scratch = info;
        TTextInfo& rectOwner = placeRect ? info : scratch;
        const std::int32_t x =
            DrawTextOnBitmap(rectOwner, layout, metrics, std::int32_t(i), target.width());
        p.drawText(x + dx, std::int32_t(i) * layout.H0 + dy + metrics.ascent(), layout.Lines[i]);
    }
}

}  // namespace

bool TEngine::MakeTextBitmap(TTextInfo& info, QImage& bitmap, std::int32_t width,
                             std::int32_t height) {
    try {
        info.TextRect = RECT{-1, -1, 0, 0};
        if (info.Colour == 0) info.Colour = NearBlack;
        if (info.ShadowColour == 0) info.ShadowColour = NearBlack;
        info.ShadowOffset = std::abs(info.ShadowOffset);
        // Fonts need the GUI application.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;

        const QFont font = TextFont(info.FontName, info.Size);
        const QFontMetrics metrics(font);
        TLayout layout;
        for (const QString& line : QString::fromStdString(info.Text).split(QChar('\r')))
            layout.Lines << TrimLine(line);
        for (const QString& line : layout.Lines) {
            const std::int32_t w = metrics.horizontalAdvance(line);
            if (w > layout.W0) layout.W0 = w;
        }
        layout.H0 = metrics.height();

        const std::int32_t off = info.ShadowOffset;
        const std::int32_t needW = off + layout.W0;
        const std::int32_t needH = (off + layout.H0) * std::int32_t(layout.Lines.size());
        // A text that takes no room cannot be sized.
        if (needW <= 0 || needH <= 0) return false;
        std::int32_t W = PowerOfTwoAbove(needW), H = PowerOfTwoAbove(needH);
        if (width >= 0) W = width;
        if (height >= 0) H = height;
        if (Caps.MaxTextureWidth > 0) W = std::min<std::int32_t>(W, std::int32_t(Caps.MaxTextureWidth));
        if (Caps.MaxTextureHeight > 0)
            H = std::min<std::int32_t>(H, std::int32_t(Caps.MaxTextureHeight));
        bitmap = QImage(W, H, QImage::Format_RGB32);
        if (bitmap.isNull() && W > 0 && H > 0) return false;
        bitmap.fill(Qt::black);
        if (bitmap.isNull()) return true;

        const QColor colour = ColourOf(info.Colour);
        if (off == 0) {
            PaintLines(bitmap, info, layout, font, colour, 0, 0, true);
        } else {
            // The work bitmap keeps the text bitmap's format: Qt draws glyphs
            // into 16-bit images differently, and the shadow must have the
            // letters' own shape.
            QImage work(W, H, QImage::Format_RGB32);
            work.fill(Qt::black);
            PaintLines(work, info, layout, TextFont(info.FontName, info.Size),
                       ColourOf(info.ShadowColour), off, 1, false);
            PaintLines(bitmap, info, layout, font, colour, 0, 0, true);
            // The letters over the shadow, black being transparent.
            {
                QPainter p(&work);
                QImage letters = bitmap.convertToFormat(QImage::Format_ARGB32);
                for (int y = 0; y < H; ++y) {
                    auto* row = reinterpret_cast<QRgb*>(letters.scanLine(y));
                    for (int x = 0; x < W; ++x)
                        if ((row[x] & 0xFFFFFF) == 0) row[x] = 0;
                }
                p.drawImage(0, 0, letters);
            }
            bitmap = work.convertToFormat(QImage::Format_RGB32);
        }

        if (info.Background && !info.Background->isNull()) {
            // The picture shows only where the letters are, black elsewhere.
            const QImage picture = info.Background->scaled(W, H, Qt::IgnoreAspectRatio)
                                       .convertToFormat(QImage::Format_RGB32);
            const QRgb key = colour.rgb() & 0xFFFFFF;
            for (int y = 0; y < H; ++y) {
                auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
                const auto* src = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                for (int x = 0; x < W; ++x)
                    if ((row[x] & 0xFFFFFF) == key) row[x] = src[x];
            }
        }

        RECT& r = info.TextRect;
        r.left = std::max<LONG>(r.left, 0);
        r.top = std::max<LONG>(r.top, 0);
        r.right = std::min<LONG>(r.left + layout.W0, W);
        r.bottom = std::min<LONG>(r.top + layout.H0, H);
        return true;
    } catch (const std::exception&) {
        if (DeveloperBuild) ShowMessage("Exception MakeTxtBmp");
        return false;
    }
}
