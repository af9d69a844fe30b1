/*
 * Turns the lobby's list reply into games and formats their creation times for display.
 * ParseLobbyList drops a bad row and goes on with the next, so one such row does not cost the
 * others.
 */
#include "app/lobby/lobbylist.h"

#include <cstdio>

#include "app/shelllog.h"
#include "engine3d/core/geometry.h"
#include "platform/base/pascal.h"
#include "platform/net/icmp.h"

namespace {

// Digits only, count of them between min and max; the value in out.
bool ReadNumber(const std::string& s, std::size_t min, std::size_t max, int& out) {
    // The length limit also keeps out from overflowing: the callers allow two digits at most.
    if (s.size() < min || s.size() > max) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

}  // namespace

TLobbyList ParseLobbyList(const std::string& reply) {
    TLobbyList list;
    TStringArray rows;
    SplitString(reply, "#", rows);
    for (const std::string& row : rows) {
        if (row.empty()) continue;
        // Set before the row is checked, so a reply whose rows are all skipped still counts as
        // having rows.
        list.HadRows = true;
        TStringArray fields;
        if (SplitString(row, "|", fields) < 3) {
            ShellLog("lobby: a row of fewer than three fields skipped");
            continue;
        }
        // "yyyy-mm-dd 18:30:05" loses its first 11 characters and leaves "18:30:05"; a field of 11
        // or fewer gives an empty time.
        TUserData game{Trim(fields[0]), Trim(fields[1]),
                       fields[2].size() > 11 ? fields[2].substr(11) : std::string()};
        if (!IsSafePingTarget(game.Address)) {
            ShellLog("lobby: a row whose address is no host name skipped");
            continue;
        }
        list.Games.push_back(std::move(game));
    }
    return list;
}

std::string CreatedTimeText(const std::string& created) {
    const std::string text = Trim(created);
    TStringArray parts;
    const int n = SplitString(text, ":", parts);
    int hour = 0, minute = 0, second = 0;
    // The hour may have one digit, minutes and seconds need two: "9:05" is a time, "9:5" is not.
    const bool isTime = (n == 2 || n == 3) && ReadNumber(parts[0], 1, 2, hour) && hour < 24 &&
                        ReadNumber(parts[1], 2, 2, minute) && minute < 60 &&
                        (n == 2 || (ReadNumber(parts[2], 2, 2, second) && second < 60));
    if (!isTime) return created;
    char out[16];
    // Hours 0 and 12 both show as 12: "00:15" becomes "12:15 AM" and "18:30:05" becomes "06:30
    // PM".
    std::snprintf(out, sizeof out, "%02d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, minute,
                  hour < 12 ? "AM" : "PM");
    return out;
}
