/*
 * Indexes the pack file by hopping from one record header to the next, and looks names up in that
 * index. ReadPakIndex notes where each record's data starts and seeks over it, so the stored bytes
 * are not loaded. A short or bad header ends the loop without an error, and the entries found so
 * far are kept.
 */
#include "engine3d/core/pak.h"

#include "engine3d/core/global.h"
#include "platform/base/paths.h"

#include <fstream>

namespace {

char AsciiUpper(char c) {
    // Only a to z are folded, whatever the locale; other bytes must match exactly.
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

}  // namespace

TPakIndex ReadPakIndex(const std::string& path) {
    TPakIndex index;
    std::ifstream in(ResolvePath(path), std::ios::binary);
    if (!in) return index;
    for (;;) {
        unsigned char size[4];
        in.read(reinterpret_cast<char*>(size), 4);
        if (in.gcount() != 4) break;
        TPakEntry e;
        // Joining the bytes lowest first makes the result independent of the host's byte order:
        // hex 10 27 00 00 gives 10000.
        e.Size = std::int32_t(std::uint32_t(size[0]) | std::uint32_t(size[1]) << 8 |
                              std::uint32_t(size[2]) << 16 | std::uint32_t(size[3]) << 24);
        if (e.Size < 0) break;
        char flag = 0;
        in.read(&flag, 1);
        if (in.gcount() != 1) break;
        e.Flag = std::uint8_t(flag);
        char name[100] = {};
        in.read(name, 100);
        if (in.gcount() != 100) break;  // the file ends inside the record's header
        // The length byte names at most the 99 characters behind it.
        std::size_t length = std::min<std::size_t>(std::uint8_t(name[0]), 99);
        // The text starts behind the length byte. A length byte of 200 is cut to 99, which keeps
        // the copy inside the 100-byte buffer.
        e.Name.assign(name + 1, length);
        in.clear();
        in.seekg(0, std::ios::cur);
        std::streamoff pos = in.tellg();
        if (pos < 0) break;
        // The stream now stands just behind the header, so the first record's data offset is 4 + 1
        // + 100 = 105.
        e.Offset = std::int32_t(pos);
        index.push_back(e);
        in.seekg(pos + std::streamoff(e.Size), std::ios::beg);
        if (!in) break;
    }
    return index;
}

std::int32_t FindPakEntry(const TPakIndex& index, const std::string& name, TPakLocation* location) {
    std::int32_t result = -1;
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (!SameName(index[i].Name, name)) continue;
        // The search goes on after a match, so with equal names at 2 and 7 the result is 7.
        // Without a match the location keeps its old contents.
        result = std::int32_t(i);
        if (location) {
            location->Offset = index[i].Offset;
            location->Size = index[i].Size;
        }
    }
    return result;
}

std::string PakFilePath() {
    return ProgramFolder + "\\Data\\data.pak";
}
