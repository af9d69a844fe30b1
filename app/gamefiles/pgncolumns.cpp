/*
 * Turns one game's header into the list's cell texts, treating "?" in event or site as not given.
 */
#include "app/gamefiles/pgncolumns.h"

#include <cstdio>

#include "chess/pgn_header.h"

namespace {

bool Given(const std::string& field) {
    return !field.empty() && field != "?";
}

}  // namespace

std::array<std::string, 5> PGNColumnTexts(const TEventData& h, int gameIndex) {
    char number[16];
    std::snprintf(number, sizeof number, "%6d", gameIndex + 1);
    std::string source;
    if (Given(h.Event)) source = h.Event;
    // Event "?" with Site "Berlin" gives "Berlin", without a leading comma.
    if (Given(h.Site)) source += (source.empty() ? "" : ", ") + h.Site;
    return {number, h.Black + " - " + h.White, source, h.Year == 0 ? "" : std::to_string(h.Year),
            h.Result};
}
