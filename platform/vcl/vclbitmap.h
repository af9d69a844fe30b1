#pragma once
// VCL-style bitmap: a picture with a pixel format (16-bit bitmaps keep 5-6-5
// colours, as a device-independent 16-bit bitmap does), an optional
// transparent key colour, and the canvas operations the 2D controls draw with:
// solid fills, frames, opaque copies, and draws and nearest-neighbour
// ("colour on colour") stretches that honour the source's key colour.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

namespace vcl {

enum class TPixelFormat { pf16bit, pf24bit, pf32bit };

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pf16bit);

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool Empty() const { return image_.isNull(); }
    TPixelFormat PixelFormat() const { return format_; }
    void SetPixelFormat(TPixelFormat format);
    // Keeps the old pixels at the top left; new pixels are black. 0 x 0 empties.
    void SetSize(int width, int height);

    // When Transparent is set, Draw and StretchDraw leave out the source's
    // pixels of TransparentColor (compared in the source's pixel format).
    bool Transparent = false;
    QColor TransparentColor = QColor(0, 0, 0);

    // Copies pixels, format and transparency.
    void Assign(const TBitmap& other) { *this = other; }
    void Clear() { image_ = QImage(); }
    // Reads any picture file Qt knows (BMP among them) into this bitmap's
    // pixel format. False, and the bitmap unchanged, when it cannot be read.
    bool LoadFromFile(const QString& fileName);
    // Takes a picture, converted to this bitmap's pixel format.
    void SetImage(const QImage& image);

    const QImage& Image() const { return image_; }
    QImage& Image() { return image_; }
    QColor Pixel(int x, int y) const { return image_.pixelColor(x, y); }
    // A colour as this bitmap stores it (16-bit bitmaps round it to 5-6-5).
    QColor Stored(const QColor& color) const;

    // Canvas operations; rectangles are clipped to the bitmap.
    void FillRect(const QRect& rect, const QColor& color);
    // A rectangle's outline drawn with a pen of the given width inside
    // (left, top)..(right, bottom), as Rectangle does with a clear brush.
    void FrameRect(const QRect& rect, const QColor& color, int penWidth);
    void Draw(int x, int y, const TBitmap& source);
    void StretchDraw(const QRect& dest, const TBitmap& source);
    // Opaque copy of a part of source, stretched when the sizes differ.
    void CopyRect(const QRect& dest, const TBitmap& source, const QRect& sourceRect);

private:
    // The part as ARGB with the key colour made fully transparent.
    QImage Keyed(const QImage& part) const;
    void DrawImage(const QPoint& at, const QImage& part, bool keyed, const TBitmap& source);

    QImage image_;
    TPixelFormat format_ = TPixelFormat::pf16bit;
};

// The QImage format behind a pixel format.
QImage::Format ImageFormat(TPixelFormat format);

}  // namespace vcl
