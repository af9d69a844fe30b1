/*
 * Converts a saved game between its in-memory record and the fixed field layout on disk, and
 * cleans up the two texts that go with it, the save name and the move text. A small writer appends
 * fields to a string and a small reader walks a cursor over the bytes, so encoder and decoder must
 * name the same fields in the same order and widths. The reader has no bounds checks of its own;
 * decoding compares the total size first. The remaining helpers share no state with these two.
 */
#include "app/gamefiles/savedgame.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>

#include "chess/notation/pgnencoding.h"
#include "chess/player.h"
#include "platform/base/pascal.h"

namespace {

// Includes the length byte, so the text has 255 bytes. NameRoom leaves it out: a name fills 1 + 40
// bytes.
constexpr std::size_t CommentBytes = 256;
constexpr std::size_t NameRoom = 40;

class TWriter {
public:
    void Bytes(std::string_view b) { out_.append(b); }
    void Zeros(std::size_t n) { out_.append(n, '\0'); }
    template <class T>
    void Int(T value) {
        // Unsigned, so that negative values shift out as their two's complement: an int16 of -2 is
        // 0xFFFE and is written as FE, FF.
        auto u = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            out_.push_back(char(u & 0xFF));
            u = static_cast<decltype(u)>(u >> 8);
        }
    }
    void Double(double d) { Int(std::bit_cast<std::int64_t>(d)); }
    // A length byte and Room bytes, the text cut to Room.
    void ShortString(const std::string& utf8, std::size_t room) {
        // Converted before the cut: in Windows-1252 a character is one byte, so the cut can't
        // split one, as it could in UTF-8.
        std::string text = Utf8ToCp1252(utf8);
        if (text.size() > room) text.resize(room);
        out_.push_back(char(text.size()));
        out_.append(text);
        Zeros(room - text.size());
    }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

// Holds a view, not a copy, so the bytes must outlive the reader. Callers make sure that enough
// bytes are left before each read.
class TReader {
public:
    explicit TReader(std::string_view bytes) : in_(bytes) {}
    template <class T>
    T Int() {
        // Each byte is widened to the result's own width before the shift; a plain int would be
        // too narrow for the shifts of up to 56 bits that a 64-bit value needs.
        std::make_unsigned_t<T> u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u = static_cast<decltype(u)>(
                u | (std::make_unsigned_t<T>(std::uint8_t(in_[pos_ + i])) << (8 * i)));
        pos_ += sizeof(T);
        return static_cast<T>(u);
    }
    double Double() { return std::bit_cast<double>(Int<std::int64_t>()); }
    std::string_view Bytes(std::size_t n) {
        const std::string_view b = in_.substr(pos_, n);
        pos_ += n;
        return b;
    }
    std::string ShortString(std::size_t room) {
        const std::string_view b = Bytes(room + 1);
        // The stored length is capped at the room, so a length byte of 200 in a name field yields
        // 40 bytes. The cursor moves by room + 1 whatever the length says.
        const std::size_t n = std::min<std::size_t>(std::uint8_t(b[0]), room);
        return Cp1252ToUtf8(b.substr(1, n));
    }

private:
    std::string_view in_;
    std::size_t pos_ = 0;
};

// A player takes 48 bytes: 41 for the name, 1 + 1 for the flags, 1 zero byte, and 2 + 2 for engine
// and level. ReadPlayer mirrors this order.
void WritePlayer(TWriter& w, const game::TPlayerInfo& p) {
    w.ShortString(p.Name, NameRoom);
    w.Int<std::uint8_t>(p.IsComputer ? 1 : 0);
    w.Int<std::uint8_t>(p.IsRemote ? 1 : 0);
    w.Zeros(1);
    w.Int<std::int16_t>(p.EngineIndex);
    w.Int<std::int16_t>(p.Level);
}

game::TPlayerInfo ReadPlayer(TReader& r) {
    game::TPlayerInfo p;
    p.Name = r.ShortString(NameRoom);
    p.IsComputer = r.Int<std::uint8_t>() != 0;
    p.IsRemote = r.Int<std::uint8_t>() != 0;
    r.Bytes(1);
    p.EngineIndex = r.Int<std::int16_t>();
    p.Level = r.Int<std::int16_t>();
    return p;
}

// Rejects NaN and infinities, which arbitrary stored bits can form, as well as negative times and
// those of a million days or more.
bool ValidTime(double days) {
    return std::isfinite(days) && days >= 0 && days < 1e6;
}

// Hyphen and underscore count as part of a word, so a longer hyphenated run isn't taken for
// castling.
bool IsMoveTextBoundary(char c) {
    return !(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
}

// Length of a castling token at Pos ("o-o" or "o-o-o" in either case), 0 for none.
std::size_t CastlingTokenAt(const std::string& s, std::size_t pos) {
    auto isO = [&](std::size_t i) { return i < s.size() && (s[i] == 'o' || s[i] == 'O'); };
    if (pos > 0 && !IsMoveTextBoundary(s[pos - 1]) && s[pos - 1] != '.') return 0;
    if (!(isO(pos) && pos + 1 < s.size() && s[pos + 1] == '-' && isO(pos + 2))) return 0;
    std::size_t n = 3;
    // The long form is tried before the end check. In "o-o-o+" n becomes 5 and "+" ends the token;
    // in "o-o-x" n stays 3 and the following "-" rejects it.
    if (pos + 3 < s.size() && s[pos + 3] == '-' && isO(pos + 4)) n = 5;
    if (pos + n < s.size() && !IsMoveTextBoundary(s[pos + n])) return 0;
    return n;
}

}  // namespace

// Fixed part: 256 for the comment, 4 for the PGN length, 96 for the players, 15 from side index to
// stack top, 396 for 99 counters and 16 for the times, 783 in all. A changed field must change
// SavedGameFixedBytes too.
std::string EncodeSavedGame(const TSavedGame& g) {
    TWriter w;
    w.ShortString(g.Comment, CommentBytes - 1);
    // The stored length counts converted bytes, which can be fewer than the UTF-8 bytes.
    const std::string pgn = Utf8ToCp1252(g.PGN);
    w.Int<std::int32_t>(std::int32_t(pgn.size()));
    w.Bytes(pgn);
    WritePlayer(w, g.Players[0]);
    WritePlayer(w, g.Players[1]);
    w.Int<std::int16_t>(g.SideIndex);
    w.Int<std::int16_t>(g.SideToMove);
    w.Int<std::uint8_t>(g.InCheckFlag ? 1 : 0);
    w.Int<std::int32_t>(g.SearchPly);
    w.Int<std::int16_t>(g.EngineSide);
    w.Int<std::int32_t>(g.MoveStackTop);
    for (std::int32_t c : g.MoveCounters) w.Int<std::int32_t>(c);
    w.Double(g.WhiteTimeUsed);
    w.Double(g.BlackTimeUsed);
    return w.Take();
}

TSavedGameRead DecodeSavedGame(std::string_view bytes, int engineCount, TSavedGame& out,
                               std::string& why) {
    // Guarantees that the comment and the PGN length can be read; the exact size test below then
    // covers all later reads.
    if (bytes.size() < SavedGameFixedBytes) {
        why = "shorter than its fixed fields";
        return TSavedGameRead::Damaged;
    }
    TReader r(bytes);
    TSavedGame g;
    g.Comment = r.ShortString(CommentBytes - 1);
    const std::int32_t n = r.Int<std::int32_t>();
    if (n < 0 || n > SavedGameMaxPGN || bytes.size() != SavedGameFixedBytes + std::size_t(n)) {
        why = "PGN length " + std::to_string(n) + " does not fit the file's " +
              std::to_string(bytes.size()) + " bytes";
        return TSavedGameRead::Damaged;
    }
    const std::string_view pgn = r.Bytes(std::size_t(n));
    g.PGN = DecodePGNBytes(QByteArray(pgn.data(), qsizetype(pgn.size()))).toStdString();
    g.Players[0] = ReadPlayer(r);
    g.Players[1] = ReadPlayer(r);
    g.SideIndex = r.Int<std::int16_t>();
    g.SideToMove = r.Int<std::int16_t>();
    g.InCheckFlag = r.Int<std::uint8_t>() != 0;
    g.SearchPly = r.Int<std::int32_t>();
    g.EngineSide = r.Int<std::int16_t>();
    g.MoveStackTop = r.Int<std::int32_t>();
    for (std::int32_t& c : g.MoveCounters) c = r.Int<std::int32_t>();
    g.WhiteTimeUsed = r.Double();
    g.BlackTimeUsed = r.Double();

    // Comes before the other checks, so that bad values in the remaining fields don't refuse a
    // file of which just the PGN counts.
    if (g.SideIndex != 0 && g.SideIndex != 1) {
        out = std::move(g);
        return TSavedGameRead::PGNOnly;
    }
    // An empty why means no fault so far, which also stops the counter loop at the first bad cell.
    // On damage, out is left untouched.
    why.clear();
    if (g.SideToMove != 1 && g.SideToMove != -1)
        why = "side to move " + std::to_string(g.SideToMove);
    else if (g.EngineSide != 1 && g.EngineSide != -1)
        why = "engine side " + std::to_string(g.EngineSide);
    else if (g.MoveStackTop < 0 || g.MoveStackTop > SavedGameMaxMoveStackTop)
        why = "move stack top " + std::to_string(g.MoveStackTop);
    else if (g.SearchPly < 0 || g.SearchPly >= MaxPly)
        why = "search ply " + std::to_string(g.SearchPly);
    else if (!ValidTime(g.WhiteTimeUsed) || !ValidTime(g.BlackTimeUsed))
        why = "used time";
    else
        for (std::size_t c = 0; c < g.MoveCounters.size() && why.empty(); ++c)
            if (g.MoveCounters[c] < 0 || g.MoveCounters[c] > SavedGameMaxMoveCounter)
                why = "move counter " + std::to_string(g.MoveCounters[c]) + " of cell " + std::to_string(c);
    if (!why.empty()) return TSavedGameRead::Damaged;
    // Player settings are repaired rather than refused: with 3 engines, index 5 becomes the
    // built-in player, and level 0 becomes 4.
    for (game::TPlayerInfo& p : g.Players) {
        const int e = p.EngineIndex;
        if (e != game::HumanEngine && e != game::BuiltInEngine && (e < 0 || e >= engineCount))
            p.EngineIndex = game::BuiltInEngine;
        // The strength lists' range, as the settings keep it.
        if (p.Level < 1 || p.Level > 9) p.Level = 4;
    }
    out = std::move(g);
    return TSavedGameRead::Complete;
}

std::string SavedGameComment(std::string_view firstBytes) {
    // Without this return, size() - 1 below would wrap around.
    if (firstBytes.empty()) return {};
    // The caller may pass less than the whole field: a length byte of 20 with 11 bytes given
    // yields 10 characters.
    const std::size_t n = std::min<std::size_t>(std::uint8_t(firstBytes[0]), firstBytes.size() - 1);
    return Cp1252ToUtf8(firstBytes.substr(1, n));
}

std::string CheckedSaveName(const std::string& typed) {
    // With no dot, find gives npos and the whole text stays; "game.v2" becomes "game".
    const std::string name = typed.substr(0, typed.find('.'));
    const QString text = QString::fromStdString(name);
    // Trimming serves just this test, so outer blanks stay in the returned name. The limit counts
    // UTF-16 units, not UTF-8 bytes.
    if (text.trimmed().isEmpty() || text.size() > 100) return {};
    for (QChar c : text)
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control) return {};
    return name;
}

std::string CapitalCastling(const std::string& pgn) {
    std::string s = pgn;
    std::size_t i = 0;
    bool lineStart = true;
    while (i < s.size()) {
        const char c = s[i];
        if (lineStart && (c == '[' || c == '%')) {  // a tag or an escaped line
            // Stops on the newline itself, which the next pass reads to mark a line start. An
            // unclosed line or comment ends the scan with the rest unchanged.
            i = s.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        lineStart = c == '\n';
        if (c == '{') {
            i = s.find('}', i);
            if (i == std::string::npos) break;
            ++i;
            continue;
        }
        if (c == ';') {
            i = s.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (const std::size_t n = CastlingTokenAt(s, i)) {
            // Steps of 2 hit the letters and pass over the hyphens; the length never changes, so i
            // stays valid.
            for (std::size_t k = i; k < i + n; k += 2) s[k] = 'O';
            i += n;
            continue;
        }
        ++i;
    }
    return s;
}
