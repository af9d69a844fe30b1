/*
 * Holds the one slot in which a received network event waits for the game loop, with the checks
 * and conversions for its contents. HandleNetEvent takes a further line only while NetEvent is
 * NetEventNone; once the event is handled, ResetNetEvent empties the slot. A game state travels as
 * one text, written by NetGameStateText and read back by ParseNetGameState.
 */
#include "app/net/nethandover.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "engine3d/core/geometry.h"
#include "platform/base/pascal.h"

TCriticalSection* GameLock = nullptr;
std::uint8_t NetEvent = NetEventNone;
TNetMove NetMove;
std::string NetText;
// Minus one stands for no colour, as 0 and 1 are both valid.
std::int16_t NetColour = -1;
bool NetClockSet = false;
int NetClock[3] = {0, 0, 0};

namespace {
std::unique_ptr<TCriticalSection> gameLockObject;

// A whole decimal number and nothing else: "12x", "", " 5" and "+5" are not.
bool ParseWhole(const std::string& text, int& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // A number too big for int sets error; a minus sign passes, which the side to move needs.
    return error == std::errc() && end == last;
}
}  // namespace

void CreateGameLock() {
    if (!gameLockObject) gameLockObject = std::make_unique<TCriticalSection>();
    GameLock = gameLockObject.get();
}

void FreeGameLock() {
    // Cleared before the lock is freed, since the users test this pointer and do nothing on null.
    GameLock = nullptr;
    gameLockObject.reset();
}

void ResetNetEvent() {
    NetEvent = NetEventNone;
    NetMove = TNetMove{};
    NetText.clear();
    NetColour = -1;
    NetClockSet = false;
    NetClock[0] = NetClock[1] = NetClock[2] = 0;
}

bool IsBoardCell(int cell) {
    // Rows are ten apart with eight cells each: 28 is a cell, 29 and 30 are not.
    return cell >= 21 && cell <= 98 && cell % 10 >= 1 && cell % 10 <= 8;
}

bool IsValidNetMove(const TNetMove& move) {
    const int p = std::abs(move.Promotion);
    return IsBoardCell(move.From) && IsBoardCell(move.To) && (p == 0 || (p >= 2 && p <= 5));
}

bool IsValidNetColour(int colour) {
    return colour == 0 || colour == 1;
}

std::optional<TNetGameState> ParseNetGameState(const std::string& text, std::string* why) {
    auto fail = [why](const std::string& reason) -> std::optional<TNetGameState> {
        if (why) *why = reason;
        return std::nullopt;
    };
    TStringArray parts;
    const int n = SplitString(text, "|", parts);
    if (n < 9) return fail("fewer than nine fields");
    int numbers[8];
    for (int i = 0; i < 8; ++i) {
        // Counted from the end, because the PGN may contain "|" itself: of ten parts, 2 to 9 are
        // the numbers, 0 and 1 the PGN.
        const std::string& field = parts[std::size_t(n - 8 + i)];
        if (!ParseWhole(field, numbers[i])) return fail("field \"" + field + "\" is no number");
    }
    TNetGameState s;
    s.SideIndex = numbers[0];
    s.SideToMove = numbers[1];
    if (s.SideIndex != 0 && s.SideIndex != 1) return fail("side index out of range");
    if (s.SideToMove != 1 && s.SideToMove != -1) return fail("side to move out of range");
    for (int i = 0; i < 3; ++i) {
        s.White[i] = numbers[2 + i];
        s.Black[i] = numbers[5 + i];
    }
    for (const int* t : {s.White, s.Black})
        if (t[0] < 0 || t[0] > 23 || t[1] < 0 || t[1] > 59 || t[2] < 0 || t[2] > 59)
            return fail("clock out of range");
    // Everything before the eight numbers, "|" included, is the PGN.
    for (int i = 0; i < n - 8; ++i) {
        if (i > 0) s.Pgn += '|';
        s.Pgn += parts[std::size_t(i)];
    }
    return s;
}

std::string NetGameStateText(const TNetGameState& s) {
    std::string text = s.Pgn;
    for (int v : {s.SideIndex, s.SideToMove, s.White[0], s.White[1], s.White[2], s.Black[0],
                  s.Black[1], s.Black[2]})
        text += "|" + std::to_string(v);
    return text;
}

void SplitUsedTime(double days, int hms[3]) {
    int ms = 0;
    // Days are a fraction here: 0.5 gives 12, 0, 0. The milliseconds are dropped.
    DecodeTime(days, hms[0], hms[1], hms[2], ms);
}

double UsedTimeDays(const int hms[3]) {
    return EncodeTime(hms[0], hms[1], hms[2], 0);
}
