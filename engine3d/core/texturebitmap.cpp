/*
 * Turns a picture into one a texture can be made of, by shrinking it, padding or cropping it, and
 * encoding it in memory. The background colour travels inside the image as a text entry that new
 * canvases take over, so it lasts through several steps. The fitting steps replace the caller's
 * image only when they return true.
 */
#include "engine3d/core/texturebitmap.h"

#include <QBuffer>
#include <QPainter>
#include <cmath>

namespace {

const char* const BrushKey = "BrushColor";

QColor QColorOf(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A new image of the source's format and brush, filled with the brush.
QImage BlankLike(const QImage& source, int width, int height) {
    QImage image(width, height, source.format());
    // Qt cannot paint on an 8-bit indexed image, so formats with a palette become 32-bit RGB here.
    if (source.format() == QImage::Format_Indexed8 || source.format() == QImage::Format_Mono ||
        source.format() == QImage::Format_MonoLSB)
        image = QImage(width, height, QImage::Format_RGB32);
    image.fill(QColorOf(BrushColor(source)));
    image.setText(BrushKey, source.text(BrushKey));
    return image;
}

}  // namespace

TColor BrushColor(const QImage& bitmap) {
    QString text = bitmap.text(BrushKey);
    bool ok = false;
    TColor c = TColor(text.toLongLong(&ok));
    return ok ? c : TColor(0xFFFFFF);
}

void SetBrushColor(QImage& bitmap, TColor colour) {
    bitmap.setText(BrushKey, QString::number(colour));
}

int NearestPowerOfTwo(int side) {
    if (side <= 0) return side;
    // Rounding the exponent puts the change-over at about 1.41 times a power: 90 has log2 6.49 and
    // gives 64, 91 has 6.51 and gives 128.
    return 1 << int(Round(std::log2(double(side))));
}

bool IsPowerOfTwo(int side) {
    return side > 0 && (side & (side - 1)) == 0;
}

bool FitBitmapToDevice(QImage& bitmap, int maxW, int maxH) {
    int w = bitmap.width(), h = bitmap.height();
    if (bitmap.isNull() || maxW <= 0 || maxH <= 0 || (w <= maxW && h <= maxH)) return false;
    int workW = w, workH = h;
    // With 4000 x 3000 and limits of 2048 x 1024 the width limit gives 2048 x 1536, then the
    // height limit gives 1365 x 1024.
    if (w > maxW) {
        workH = int(Round(double(h) * maxW / w));
        workW = maxW;
    }
    if (h > maxH) {
        // The aspect ratio of the work size reached so far, capped at MaxW.
        int aspectW = int(Round(double(workW) * maxH / workH));
        workW = std::min(maxW, std::max(1, aspectW));
        workH = maxH;
    }
    // A very flat picture can round to no rows: 4000 x 1 at width 1024 gives 0.256, so one row is
    // kept.
    workW = std::max(1, workW);
    workH = std::max(1, workH);
    QImage work = BlankLike(bitmap, workW, workH);
    {
        QPainter p(&work);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect(0, 0, workW, workH), bitmap);
    }
    bitmap = work;
    return true;
}

QPoint PlacementOffset(std::uint8_t mode, int dW, int dH) {
    // A negative growth gives a negative offset, which crops: 300 rows put into 256 have dH -44,
    // and centred they lose 22 at the top and 22 at the bottom.
    int halfW = int(Round(dW / 2.0)), halfH = int(Round(dH / 2.0));
    switch (mode) {
        case 4:
            return {0, halfH};
        case 5:
            return {0, 0};
        case 6:
            return {0, dH};
        case 8:
            return {dW, halfH};
        case 9:
            return {dW, dH};
        case 10:
            return {dW, 0};
        case 12:
            return {halfW, dH};
        case 13:
            return {halfW, 0};
        default:
            return {halfW, halfH};
    }
}

bool PlaceInPowerOfTwo(QImage& bitmap, std::uint8_t mode) {
    if (mode == 0 || bitmap.isNull()) return false;
    int w = bitmap.width(), h = bitmap.height();
    if (IsPowerOfTwo(w) && IsPowerOfTwo(h)) return false;
    int newW = IsPowerOfTwo(w) ? w : NearestPowerOfTwo(w);
    int newH = IsPowerOfTwo(h) ? h : NearestPowerOfTwo(h);
    QImage placed = BlankLike(bitmap, newW, newH);
    {
        QPainter p(&placed);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(PlacementOffset(mode, newW - w, newH - h), bitmap);
    }
    bitmap = placed;
    return true;
}

QByteArray EncodeBitmapFile(const QImage& bitmap, bool eightBit) {
    QImage image = eightBit ? bitmap.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)
                            : bitmap.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) return {};
    return bytes;
}

std::uint32_t ColorKeyOf(bool useColorKey, TColor colour) {
    if (!useColorKey) return 0;
    std::uint32_t c = std::uint32_t(colour);
    std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    // TColor has red in the low byte and ARGB has blue there, so the two swap: 0x0000FF becomes
    // 0xFFFF0000. A black key is 0xFF000000 and so differs from no key.
    return 0xFF000000u | r << 16 | g << 8 | b;
}
