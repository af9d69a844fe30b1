#include "assets/textures/labels.h"

#include "assets/common/pictures.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

namespace textures {

namespace {

// The font by file path, so every machine draws the same glyphs.
QString LabelFontFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        return id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0)
                       : QString("DejaVu Sans");
    }();
    return family;
}

}  // namespace

std::vector<LabelFile> LabelFiles() {
    std::vector<LabelFile> files;
    for (char c = '1'; c <= '8'; ++c) files.push_back({std::string("Textures/F") + c + ".jpg", c});
    for (char c = 'A'; c <= 'H'; ++c) files.push_back({std::string("Textures/F") + c + ".jpg", c});
    return files;
}

QByteArray MakeLabel(char glyph) {
    QImage img(kLabelSize, kLabelSize, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font(LabelFontFamily());
    font.setPixelSize(kLabelSize * 3 / 4);
    font.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(font);
    // Ivory, like the inlay of a board's frame.
    p.setPen(QColor(236, 226, 200));
    p.drawText(QRect(0, 0, kLabelSize, kLabelSize), Qt::AlignCenter, QString(QChar(glyph)));
    p.end();
    // Near-lossless, so that the black around the glyph stays exactly black
    // and is keyed out.
    return assets::EncodeJpeg(img, 100);
}

bool WriteLabels(assets::Output& out) {
    for (const LabelFile& f : LabelFiles())
        if (!out.Write(f.name, MakeLabel(f.glyph))) return false;
    return true;
}

}  // namespace textures
