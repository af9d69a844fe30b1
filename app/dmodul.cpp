/*
 * Loads the shared pictures once, when TDModul is built, in the order of their numbers, so that a
 * list index is also the number in the file name. A picture that fails to load is logged and still
 * takes its place as an empty entry, which keeps the later indices right.
 */
#include "app/dmodul.h"

#include "app/shelllog.h"
#include "engine3d/core/global.h"
#include "platform/base/paths.h"

TDModul* DModul = nullptr;

QImage LoadShellPicture(const std::string& name) {
    const std::string path = ResolvePath(ProgramFolder + "/Shell/" + name);
    QImage image;
    // A file that exists but cannot be decoded counts as missing.
    if (!FileExists(path) || !image.load(QString::fromStdString(path))) {
        ShellLog("no picture Shell/" + name);
        return QImage();
    }
    return image;
}

namespace {
// A glyph keyed on pure blue, as the game's side glyphs are.
vcl::TBitmap Glyph(const std::string& name) {
    vcl::TBitmap b;
    const QImage image = LoadShellPicture(name);
    if (image.isNull()) return b;
    b.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    b.SetImage(image);
    b.Transparent = true;
    b.TransparentColor = QColor(0, 0, 255);
    return b;
}
}  // namespace

TDModul::TDModul(QObject* parent) : QObject(parent) {
    setObjectName("DModul");
    for (int i = 0; i < BmpListCount; ++i)
        BmpList.push_back(Glyph("BmpList" + std::to_string(i) + ".bmp"));
    for (int i = 0; i < 2; ++i)
        Bmp2DMessage.push_back(Glyph("Bmp2DMessage" + std::to_string(i) + ".bmp"));
    for (int i = 0; i < SceneCount; ++i) {
        char name[16];
        // Two digits: index 7 reads Scene07.jpg.
        std::snprintf(name, sizeof name, "Scene%02d.jpg", i);
        ScenePreviews.push_back(LoadShellPicture(name));
    }
}
