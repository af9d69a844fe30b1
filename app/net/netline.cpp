/*
 * Turns each received text line into a checked TNetLine and keeps lines in order until the game
 * loop asks for them. ParseNetProtocolLine tests the encoding first, then passes a line starting
 * with "$" to ParseCommand and the rest to ParseMove; a refusal comes back as a Dropped line with
 * its reason. QueueNetLine and TakeNetLine share inbound and inboundBytes, which must change
 * together. HandOverNetLine copies a taken line into the hand-over globals and relies on the
 * checks made while parsing.
 */
#include "app/net/netline.h"

#include <charconv>
#include <deque>
#include <limits>

#include "app/net/netlimits.h"
#include "engine3d/core/geometry.h"

namespace {

// The inbound queue and the bytes its payloads hold, under GameLock.
std::deque<TNetLine> inbound;
std::size_t inboundBytes = 0;

bool IsNewGame(const TNetLine& line) {
    return line.Kind == TNetLineKind::Command && line.Code == 11;
}

// A whole decimal number with an optional "-" and nothing else.
bool Whole(const std::string& text, int& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts no leading blank or "+", and reports a number too large for int as an
    // error. The end check refuses a tail, as in "12x".
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

// Decodes each character to its code point so that the range checks can see it. The bytes C3 A9
// give n = 1 and cp = 3, then (3 << 6) | 0x29 = 0xE9.
bool ValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0) return false;
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            // What is left are continuation bytes without a lead byte, C0 and C1, which could only
            // start overlong forms, and F5 to FF. That is why the overlong test below needs only n
            // of 2 and 3.
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

TNetLine Dropped(std::string why) {
    TNetLine line;
    line.Kind = TNetLineKind::Dropped;
    line.Why = std::move(why);
    return line;
}

TNetLine ParseMove(const std::string& text) {
    TStringArray fields;
    const int n = SplitString(text, ",", fields);
    // The sender writes six fields; three (no clock) are read too.
    if (n != 3 && n != 6) return Dropped("a move line needs three or six fields");
    int v[3];
    // The range is tested on the int before the cast: 65621 would otherwise wrap to 85 and pass as
    // a playing cell.
    for (int i = 0; i < 3; ++i)
        if (!Whole(fields[std::size_t(i)], v[i]) ||
            v[i] < std::numeric_limits<std::int16_t>::min() ||
            v[i] > std::numeric_limits<std::int16_t>::max())
            return Dropped("a move field is no number");
    TNetLine line;
    line.Kind = TNetLineKind::Move;
    line.Move.From = std::int16_t(v[0]);
    line.Move.To = std::int16_t(v[1]);
    line.Move.Promotion = std::int16_t(v[2]);
    if (!IsValidNetMove(line.Move)) return Dropped("no move on the board");
    if (n == 6) {
        for (int i = 0; i < 3; ++i)
            if (!Whole(fields[std::size_t(3 + i)], line.Clock[i]))
                return Dropped("a clock field is no number");
        const int* c = line.Clock;
        if (c[0] < 0 || c[0] > 23 || c[1] < 0 || c[1] > 59 || c[2] < 0 || c[2] > 59)
            return Dropped("the clock is no time of day");
        line.HasClock = true;
    }
    return line;
}

// Valid UTF-8 cut after Most characters; True when anything went.
bool CutToCharacters(std::string& text, std::size_t most) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every byte but a continuation byte starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // The cut falls on the first byte of the character after the last one kept, so no
        // character is split. With most = 2 the bytes 61 C3 A9 62 are cut at index 3; a text of
        // exactly two characters stays whole.
        if (characters == most) {
            text.resize(i);
            return true;
        }
        ++characters;
    }
    return false;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The caller has already seen the "$" at index 0. "$12hello" gives code 12 and the payload
// "hello".
TNetLine ParseCommand(const std::string& text) {
    if (text.size() < 3 || !IsDigit(text[1]) || !IsDigit(text[2]))
        return Dropped("a command needs two digits");
    TNetLine line;
    line.Kind = TNetLineKind::Command;
    line.Code = (text[1] - '0') * 10 + (text[2] - '0');
    const std::string payload = text.substr(3);
    switch (line.Code) {
        case 10:
            if (payload.empty() || !IsDigit(payload[0]) || !IsValidNetColour(payload[0] - '0'))
                return Dropped("command 10 needs the colour digit 0 or 1");
            // Only the digit is kept, and HandOverNetLine reads it as Payload[0] without a further
            // check.
            line.Payload = payload.substr(0, 1);
            break;
        case 11:
        case 13:
            // Whatever follows these codes is ignored and Payload stays empty; TakeNetLine counts
            // on that for code 11.
            break;
        case 12:
            line.Payload = payload;
            line.Cut = CutToCharacters(line.Payload, MaxChatLineChars);
            break;
        case 14: {
            line.Payload = DecodeLineBreaks(payload);
            std::string why;
            // The parse serves only as a check here: the line keeps the text, not the parsed
            // state.
            if (!ParseNetGameState(line.Payload, &why)) return Dropped("game state: " + why);
            break;
        }
        default:
            return Dropped("unknown command " + std::to_string(line.Code));
    }
    return line;
}

}  // namespace

TNetLine ParseNetProtocolLine(const std::string& text) {
    // This must come first, because CutToCharacters finds character starts correctly only in valid
    // UTF-8.
    if (!ValidUtf8(text)) return Dropped("a NUL byte or invalid UTF-8");
    if (!text.empty() && text[0] == '$') return ParseCommand(text);
    return ParseMove(text);
}

// Sets only the fields that belong to the event and leaves the others as they were, so old values
// go only through ResetNetEvent.
bool HandOverNetLine(const TNetLine& line) {
    if (line.Kind == TNetLineKind::Move) {
        NetEvent = NetEventMove;
        NetMove = line.Move;
        NetClockSet = line.HasClock;
        for (int i = 0; i < 3; ++i) NetClock[i] = line.Clock[i];
        return true;
    }
    if (line.Kind != TNetLineKind::Command) return false;
    switch (line.Code) {
        case 10:
            NetEvent = NetEventColour;
            NetColour = std::int16_t(line.Payload[0] - '0');
            return true;
        case 11:
            NetEvent = NetEventNewGame;
            return true;
        case 12:
            NetEvent = NetEventChat;
            NetText = line.Payload;
            return true;
        case 14:
            NetEvent = NetEventGameState;
            NetText = line.Payload;
            return true;
        default:
            return false;
    }
}

bool QueueNetLine(TNetLine line) {
    // The size is read before the line is moved into the queue.
    const std::size_t bytes = line.Payload.size();
    if (inbound.size() >= InboundQueueLines || inboundBytes + bytes > InboundQueueBytes)
        return false;
    inboundBytes += bytes;
    inbound.push_back(std::move(line));
    return true;
}

bool TakeNetLine(TNetLine& line) {
    if (inbound.empty()) return false;
    line = std::move(inbound.front());
    inbound.pop_front();
    // The payload has been moved into line by now, so its size is taken from there.
    inboundBytes -= line.Payload.size();
    // Dropping the rest of the run needs no change to inboundBytes, since a code 11 line has an
    // empty payload. A different line in between ends the run.
    if (IsNewGame(line))
        while (!inbound.empty() && IsNewGame(inbound.front())) inbound.pop_front();
    return true;
}

std::size_t QueuedNetLines() {
    return inbound.size();
}

void ClearNetLines() {
    inbound.clear();
    inboundBytes = 0;
}
