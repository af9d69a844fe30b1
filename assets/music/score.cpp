/*
 * Reads the written notation token by token and turns it into notes on one track of a Song. Marks
 * change the loudness, while notes, chords and rests take a length and move the cursor on by it.
 * Broken chords are first spelled out as ordinary notation and then read the same way. The cursor,
 * last length, loudness and touch generator belong to the voice and carry over between calls, so a
 * part can be written in several pieces.
 */
#include "assets/music/score.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace music {

namespace {

std::vector<std::string> Split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// Length in ticks of a suffix like "q", "e.", "st"; 0 when empty.
int LengthOf(const std::string& suffix, const std::string& token) {
    // Zero tells Play to keep the previous length.
    if (suffix.empty()) return 0;
    int ticks = 0;
    switch (suffix[0]) {
        case 'w':
            ticks = TicksPerQuarter * 4;
            break;
        case 'h':
            ticks = TicksPerQuarter * 2;
            break;
        case 'q':
            ticks = TicksPerQuarter;
            break;
        case 'e':
            ticks = TicksPerQuarter / 2;
            break;
        case 's':
            ticks = TicksPerQuarter / 4;
            break;
        default:
            throw std::invalid_argument("bad length in note \"" + token + "\"");
    }
    // Suffixes apply from left to right: "q." is 480 + 240 = 720 ticks, and "et" is 240 * 2 / 3 =
    // 160.
    for (std::size_t i = 1; i < suffix.size(); ++i) {
        if (suffix[i] == '.')
            ticks += ticks / 2;
        else if (suffix[i] == 't')
            ticks = ticks * 2 / 3;
        else
            throw std::invalid_argument("bad length in note \"" + token + "\"");
    }
    return ticks;
}

// Splits "f#5e." into the pitch "f#5" and the length "e.".
void SplitNote(const std::string& token, std::string* pitch, std::string* length) {
    std::size_t i = 0;
    if (i < token.size() && std::isalpha(static_cast<unsigned char>(token[i]))) ++i;
    // A rest takes no accidental or octave, so "rq" splits into "r" and "q". A b after the letter
    // is a flat only when a digit follows, which makes "bb3h" split into "bb3" and "h".
    if (token[0] != 'r') {
        if (i < token.size() &&
            (token[i] == '#' || (token[i] == 'b' && i + 1 < token.size() &&
                                 std::isdigit(static_cast<unsigned char>(token[i + 1])))))
            ++i;
        while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]))) ++i;
    }
    *pitch = token.substr(0, i);
    *length = token.substr(i);
}

}  // namespace

int KeyOf(const std::string& pitch) {
    // Semitones above c, indexed from a. Octave numbers change at c, so b4 is 71 and c5 is 72.
    static const int steps[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (pitch.size() < 2 || pitch[0] < 'a' || pitch[0] > 'g') return -1;
    int key = steps[pitch[0] - 'a'];
    std::size_t i = 1;
    if (pitch[i] == '#')
        ++key, ++i;
    else if (pitch[i] == 'b' && i + 1 < pitch.size())
        --key, ++i;
    if (i >= pitch.size()) return -1;
    int octave = 0;
    for (; i < pitch.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(pitch[i]))) return -1;
        octave = octave * 10 + (pitch[i] - '0');
    }
    // For c4 this is 12 * 5 + 0 = 60; for bb3 it is 12 * 4 + 10 = 58.
    return 12 * (octave + 1) + key;
}

// Steps a generator that relies on unsigned wraparound and maps its upper bits to -4 to 4, so !mf
// gives 76 to 84. Every voice starts from the same seed, which makes repeated runs produce the
// same notes.
int Voice::Velocity() {
    // A slight, repeatable unevenness, as a player's touch.
    humanise_ = humanise_ * 1103515245u + 12345u;
    return dynamic_ + int((humanise_ >> 16) % 9) - 4;
}

Voice& Voice::Play(const std::string& written) {
    std::string notes = written;
    for (char& c : notes)
        if (c == '|') c = ' ';
    std::size_t at = 0;
    while (at < notes.size()) {
        if (std::isspace(static_cast<unsigned char>(notes[at]))) {
            ++at;
            continue;
        }
        std::vector<std::string> pitches;
        std::string token, length;
        // A chord has spaces inside it, so its end is found by the bracket; the length follows the
        // bracket and applies to all its pitches.
        if (notes[at] == '[') {
            const std::size_t close = notes.find(']', at);
            if (close == std::string::npos)
                throw std::invalid_argument("unclosed chord in \"" + notes + "\"");
            pitches = Split(notes.substr(at + 1, close - at - 1));
            std::size_t end = close + 1;
            while (end < notes.size() && !std::isspace(static_cast<unsigned char>(notes[end])))
                ++end;
            token = notes.substr(at, end - at);
            length = notes.substr(close + 1, end - close - 1);
            at = end;
        } else {
            std::size_t end = at;
            while (end < notes.size() && !std::isspace(static_cast<unsigned char>(notes[end])))
                ++end;
            token = notes.substr(at, end - at);
            at = end;
            if (token[0] == '!') {
                static const std::pair<const char*, int> marks[] = {
                    {"!pp", 36}, {"!p", 50}, {"!mp", 64}, {"!mf", 80}, {"!f", 96}, {"!ff", 112}};
                bool known = false;
                // The whole token must match, so "!pp" is not taken for "!p".
                for (const auto& [mark, velocity] : marks)
                    if (token == mark) dynamic_ = velocity, known = true;
                if (!known) throw std::invalid_argument("unknown mark \"" + token + "\"");
                continue;
            }
            std::string pitch;
            SplitNote(token, &pitch, &length);
            if (pitch != "r") pitches.push_back(pitch);
        }
        if (const int ticks = LengthOf(length, token)) length_ = ticks;
        // Drawn once per token, so a chord's notes share one velocity. Rests draw one too, and
        // removing a rest therefore changes the touch of later notes.
        const int velocity = Velocity();
        for (const std::string& p : pitches) {
            const int key = KeyOf(p);
            if (key < 0) throw std::invalid_argument("bad pitch in \"" + token + "\"");
            // Only the sounding part is shortened: a quarter at 0.92 sounds for 441 ticks while
            // the cursor moves 480. The pitch is checked before transposing, so a shift cannot
            // make a valid pitch look bad.
            song_.Note(track_, tick_, int(length_ * legato), key + transpose, velocity);
        }
        tick_ += length_;
    }
    return *this;
}

Voice& Voice::Broken(const std::string& chord, const std::vector<int>& pattern,
                     const std::string& length, int times) {
    const std::vector<std::string> pitches = Split(chord);
    std::string line;
    // Each note is spelled with its length, so "g2 d3 g3 b3" with indexes 0, 1, 2, 1 and "e"
    // becomes "g2e d3e g3e d3e". An index beyond the chord throws std::out_of_range.
    for (int t = 0; t < times; ++t)
        for (int index : pattern) line += pitches.at(std::size_t(index)) + length + " ";
    return Play(line);
}

}  // namespace music
