// Pictures of letters for the texture font and the 2D text, painted with
// DejaVu Sans (needs a QGuiApplication): a 16 x 16 grid of glyph cells by
// character code, and one letter on black.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>

namespace fixtures {

// White glyphs on black, code c in column c % 16, row c / 16; Size x Size.
inline QImage FontAtlas(int size = 512, QColor colour = Qt::white) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(size / 16 * 3 / 4);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    const int cell = size / 16;
    for (int c = 33; c < 256; ++c) {
        if (c >= 127 && c < 161) continue;
        const QRect r((c % 16) * cell, (c / 16) * cell, cell, cell);
        p.drawText(r, Qt::AlignCenter, QString(QChar(c)));
    }
    return image;
}

// Letter C in Colour centred on black, Size x Size, optionally inside a
// frame of the same colour a sixteenth of the size wide (so that the
// picture's extent shows on screen).
inline QImage LetterPicture(char c, int size, QColor colour = Qt::white, bool frame = false) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(size * 3 / 4);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QChar(c)));
    if (frame) {
        const int w = size / 16;
        p.fillRect(0, 0, size, w, colour);
        p.fillRect(0, size - w, size, w, colour);
        p.fillRect(0, 0, w, size, colour);
        p.fillRect(size - w, 0, w, size, colour);
    }
    return image;
}

}  // namespace fixtures
