// Shared fixtures of the resource tests: a temporary program folder, a pack
// writer and small pictures made in memory.
#pragma once

#include "engine3d/core/global.h"
#include "engine3d/core/pak.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

// A program folder of its own (ProgramFolder points at it while it lives).
class ProgramFolderScope {
public:
    ProgramFolderScope() : saved_(ProgramFolder) {
        ProgramFolder = dir_.path().toStdString();
        std::filesystem::create_directories(Path("Textures"));
        std::filesystem::create_directories(Path("Data"));
    }
    ~ProgramFolderScope() { ProgramFolder = saved_; }
    ProgramFolderScope(const ProgramFolderScope&) = delete;
    ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;

    std::string Path(const std::string& relative) const { return ProgramFolder + "/" + relative; }
    void Write(const std::string& relative, const QByteArray& bytes) const {
        std::ofstream out(Path(relative), std::ios::binary);
        out.write(bytes.data(), bytes.size());
    }
    std::string PakPath() const { return Path("Data/data.pak"); }

private:
    QTemporaryDir dir_;
    std::string saved_;
};

// Records of a pack file as the engine reads them.
class PakWriter {
public:
    // Without Size the record says the data's own size.
    PakWriter& Add(const std::string& name, const QByteArray& data, std::uint8_t flag = 0,
                   std::optional<std::int32_t> size = std::nullopt) {
        std::int32_t s = size ? *size : std::int32_t(data.size());
        char head[105] = {};
        for (int i = 0; i < 4; ++i) head[i] = char((std::uint32_t(s) >> (8 * i)) & 0xFF);
        head[4] = char(flag);
        head[5] = char(name.size());
        for (std::size_t i = 0; i < name.size() && i < 99; ++i) head[6 + i] = name[i];
        bytes_.append(head, 105);
        bytes_.append(data);
        return *this;
    }
    // A raw tail (a cut record).
    PakWriter& Raw(const QByteArray& tail) {
        bytes_.append(tail);
        return *this;
    }
    const QByteArray& Bytes() const { return bytes_; }
    void Save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes_.data(), bytes_.size());
    }

private:
    QByteArray bytes_;
};

inline QByteArray Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture of one colour with a marker pixel at (0, 0).
inline QImage Picture(int w, int h, QColor fill, QColor marker = QColor(1, 2, 3)) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    image.setPixelColor(0, 0, marker);
    return image;
}

inline QByteArray Bmp(int w, int h, QColor fill, QColor marker = QColor(1, 2, 3)) {
    return Encode(Picture(w, h, fill, marker), "BMP");
}

inline QByteArray Jpeg(int w, int h, QColor fill) {
    return Encode(Picture(w, h, fill, fill), "JPEG");
}

}  // namespace fixtures
