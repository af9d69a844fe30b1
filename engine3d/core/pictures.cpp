/*
 * Finds a picture by name, decodes it as JPEG or BMP and can turn one colour transparent.
 * LoadPictureFrom asks the disk first, then the pack index, then the Qt resources, and the first
 * place that has the picture decides: if decoding fails there, the later ones are not tried. The
 * caller's image is assigned last, so a failure leaves it untouched.
 */
#include "engine3d/core/pictures.h"

#include "engine3d/core/global.h"
#include "engine3d/core/pakread.h"
#include "platform/base/paths.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

bool IsJpegName(const std::string& name) {
    return UpperCase(ExtractFileExt(name)) == ".JPG";
}

// A full path is one with a folder part; the system writes backslashes, our
// own callers may write '/'.
bool HasFolder(const std::string& name) {
    return name.find('\\') != std::string::npos || name.find('/') != std::string::npos;
}

bool ReadPicture(QIODevice* device, bool jpeg, QImage& out) {
    QImageReader reader(device, jpeg ? "jpeg" : "bmp");
    // Makes Qt keep to the format given above, so a JPEG stored under a .bmp name fails to load.
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) return false;
    out = image;
    return true;
}

void MakeTransparent(QImage& image, TColor colour) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    // TColor keeps red in the low byte, QRgb in bits 16 to 23: 0x0000FF becomes 0xFFFF0000. The
    // comparison below masks the alpha byte out.
    QRgb key = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF)) row[x] = 0;
    }
}

}  // namespace

bool LoadPictureFrom(QImage& bitmap, const std::string& fileName, bool transparent,
                     TColor transparentColor, const TPakIndex* pak) {
    std::string path;
    if (HasFolder(fileName) && FileExists(fileName)) {
        path = fileName;
    } else {
        // Textures is searched by bare file name, the program folder by the whole name: maps\a.bmp
        // gives Textures\a.bmp, then maps\a.bmp.
        path = ProgramFolder + "\\Textures\\" + ExtractFileName(fileName);
        if (!FileExists(path)) path = ProgramFolder + "\\" + fileName;
    }
    bool jpeg = IsJpegName(fileName);
    QImage picture;
    bool loaded = false;
    TPakLocation location;
    if (FileExists(path)) {
        QFile file(QString::fromStdString(ResolvePath(path)));
        loaded = file.open(QIODevice::ReadOnly) && ReadPicture(&file, jpeg, picture);
    } else if (pak && FindPakEntry(*pak, fileName, &location) >= 0) {
        QByteArray bytes = ReadPakRecord(location);
        // The buffer reads from bytes without copying, so bytes has to outlive it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        loaded = ReadPicture(&buffer, jpeg, picture);
    } else if (!jpeg) {
        std::string name = ExtractFileName(fileName);
        std::string resource = name.substr(0, name.size() - ExtractFileExt(name).size());
        QFile file(QStringLiteral(":/") + QString::fromStdString(resource));
        loaded = file.open(QIODevice::ReadOnly) && ReadPicture(&file, false, picture);
    }
    if (!loaded) return false;
    if (transparent) MakeTransparent(picture, transparentColor);
    bitmap = picture;
    return true;
}

bool LoadBitmapFrom(QImage*& bitmap, const std::string& fileName, bool transparent,
                    TColor transparentColor, const TPakIndex* pak) {
    // Remembered because an image the caller passed in must survive a failed load.
    bool created = !bitmap;
    if (created) bitmap = new QImage();
    bool ok = LoadPictureFrom(*bitmap, fileName, transparent, transparentColor, pak);
    if (!ok && created) {
        delete bitmap;
        bitmap = nullptr;
    }
    return ok;
}
