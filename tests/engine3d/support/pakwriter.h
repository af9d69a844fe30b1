// Pack files for tests, written as the engine reads them: per record a
// 4-byte little-endian size, a flag byte, the name as a length byte and 99
// characters, then the data.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace fixtures {

class PakWriter {
public:
    // Without Size the record says the data's own size.
    PakWriter& Add(const std::string& name, const QByteArray& data, std::uint8_t flag = 0,
                   std::optional<std::int32_t> size = std::nullopt) {
        std::int32_t s = size ? *size : std::int32_t(data.size());
        char head[105] = {};
        for (int i = 0; i < 4; ++i) head[i] = char((std::uint32_t(s) >> (8 * i)) & 0xFF);
        head[4] = char(flag);
        head[5] = char(name.size() < 99 ? name.size() : 99);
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
    // The first CutAt bytes only, when given.
    void Save(const std::string& path, std::optional<std::size_t> cutAt = std::nullopt) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::size_t n =
            cutAt && *cutAt < std::size_t(bytes_.size()) ? *cutAt : std::size_t(bytes_.size());
        out.write(bytes_.data(), std::streamsize(n));
    }

private:
    QByteArray bytes_;
};

}  // namespace fixtures
