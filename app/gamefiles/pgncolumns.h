// The five column texts of a line of the PGN game list, from the game's
// header alone: number, players, source, year, result.
#pragma once

#include <array>
#include <string>

struct TEventData;

// Number: GameIndex + 1 as "%6d"; players: Black " - " White; source: Event
// and Site joined by ", ", either left out when empty or "?"; year: empty
// for 0; result.
std::array<std::string, 5> PGNColumnTexts(const TEventData& header, int gameIndex);
