/*
 * Holds the picture as one QImage and paints on it through a short-lived QPainter. Draw,
 * StretchDraw and CopyRect each prepare a part of the source and end in DrawImage, which either
 * replaces the target's pixels or leaves out the key colour. None of the three storage formats has
 * an alpha channel, so transparency exists only in the ARGB copy that Keyed makes for one draw.
 */
#include "platform/vcl/vclbitmap.h"

#include <QPainter>

#include <algorithm>

namespace vcl {

QImage::Format ImageFormat(TPixelFormat format) {
    switch (format) {
        case TPixelFormat::pf16bit:
            return QImage::Format_RGB16;
        case TPixelFormat::pf24bit:
            return QImage::Format_RGB888;
        case TPixelFormat::pf32bit:
            break;
    }
    return QImage::Format_RGB32;
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : format_(format) {
    SetSize(width, height);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == format_) return;
    format_ = format;
    if (!image_.isNull()) image_ = image_.convertToFormat(ImageFormat(format_));
}

void TBitmap::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        image_ = QImage();
        return;
    }
    if (width == Width() && height == Height()) return;
    QImage sized(width, height, ImageFormat(format_));
    // A new QImage is uninitialised, so it is blacked out before the old pixels go over it:
    // changing 4x4 to 6x3 keeps 4x3 of them and leaves two black columns.
    sized.fill(Qt::black);
    if (!image_.isNull()) {
        QPainter painter(&sized);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image_);
    }
    image_ = sized;
}

bool TBitmap::LoadFromFile(const QString& fileName) {
    QImage loaded;
    if (!loaded.load(fileName) || loaded.isNull()) return false;
    SetImage(loaded);
    return true;
}

void TBitmap::SetImage(const QImage& image) {
    image_ = image.isNull() ? QImage() : image.convertToFormat(ImageFormat(format_));
}

QColor TBitmap::Stored(const QColor& color) const {
    QImage pixel(1, 1, ImageFormat(format_));
    pixel.setPixelColor(0, 0, color);
    return pixel.pixelColor(0, 0);
}

void TBitmap::FillRect(const QRect& rect, const QColor& color) {
    if (image_.isNull()) return;
    QPainter painter(&image_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect, color);
}

void TBitmap::FrameRect(const QRect& rect, const QColor& color, int penWidth) {
    if (image_.isNull() || penWidth <= 0) return;
    // The pen is centred on the outline of (left, top)..(right - 1, bottom - 1)
    // and covers penWidth pixels: for width 2 that is the outline pixel and the
    // one outside it, i.e. a frame grown by one pixel to the top left.
    const int grow = penWidth / 2;
    // Width 3 gives grow 1 and moves each edge out by one, so a 20x20 rectangle yields a 22x22
    // frame; width 1 keeps the rectangle as it is.
    const QRect outer = rect.adjusted(-grow, -grow, penWidth - 1 - grow, penWidth - 1 - grow);
    QPainter painter(&image_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const int l = outer.left(), t = outer.top(), w = outer.width(), h = outer.height();
    // A rectangle of at least 1x1 already makes w and h no smaller than penWidth, so this limit
    // matters only for empty ones: width 0 with pen 3 gives w = 2.
    const int pw = std::min(penWidth, std::min(w, h));
    painter.fillRect(QRect(l, t, w, pw), color);
    painter.fillRect(QRect(l, t + h - pw, w, pw), color);
    painter.fillRect(QRect(l, t, pw, h), color);
    painter.fillRect(QRect(l + w - pw, t, pw, h), color);
}

QImage TBitmap::Keyed(const QImage& part) const {
    QImage argb = part.convertToFormat(QImage::Format_ARGB32);
    // The key takes the same rounding as the pixels it is compared with, or a 16-bit source could
    // miss its own key; alpha is forced on in both sides so that only RGB counts.
    const QRgb key = TBitmap::Stored(TransparentColor).rgb() | 0xFF000000u;
    for (int y = 0; y < argb.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
    }
    return argb;
}

void TBitmap::DrawImage(const QPoint& at, const QImage& part, bool keyed, const TBitmap& source) {
    if (image_.isNull() || part.isNull()) return;
    QPainter painter(&image_);
    if (keyed) {
        painter.drawImage(at, source.Keyed(part));
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(at, part);
    }
}

void TBitmap::Draw(int x, int y, const TBitmap& source) {
    DrawImage(QPoint(x, y), source.image_, source.Transparent, source);
}

void TBitmap::StretchDraw(const QRect& dest, const TBitmap& source) {
    if (source.Empty() || dest.width() <= 0 || dest.height() <= 0) return;
    // Nearest-neighbour scaling only repeats or drops source pixels, so the key colour still
    // matches exactly afterwards; smooth scaling would blend it into its neighbours.
    const QImage scaled =
        source.image_.size() == dest.size()
            ? source.image_
            : source.image_.scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    DrawImage(dest.topLeft(), scaled, source.Transparent, source);
}

void TBitmap::CopyRect(const QRect& dest, const TBitmap& source, const QRect& sourceRect) {
    if (source.Empty() || dest.width() <= 0 || dest.height() <= 0) return;
    QImage part = source.image_.copy(sourceRect);
    if (part.size() != dest.size())
        part = part.scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The false here copies key-coloured pixels like the others, whatever source.Transparent says.
    DrawImage(dest.topLeft(), part, false, source);
}

}  // namespace vcl
