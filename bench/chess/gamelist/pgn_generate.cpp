// pgn_generate OUT MEGABYTES [--crlf]: writes a PGN file of about the given
// size by repeating a few real-looking games with different headers, move
// orders, comments and variations. Prints "N games" at the end.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds one game after another in memory and writes each to the file until the size asked for is
// reached. A game starts as an opening from the tables, gets a tail of rook moves and is then
// formatted as headers, wrapped move text and result. All choices come from one generator with a
// fixed seed, drawn in sequence, so adding or removing a draw changes everything written after it.
const char* const Players[] = {"Aronstam, Lev",  "Brandt, Hilde",  "Carvalho, Ines",
                               "Dvorak, Pavel",  "Eriksen, Tor",   "Fontaine, Luc",
                               "Garcia, Elena",  "Holm, Jesper",   "Ivanova, Mira",
                               "Jansen, Pieter", "Kowalski, Adam", "Lindqvist, Eva"};
const char* const Events[] = {"Spring Open", "City Championship", "Club Match",
                              "Rapid Cup",   "National League",   "Autumn Invitational"};
const char* const Sites[] = {"Amsterdam NED", "Berlin GER", "Oslo NOR",
                             "Lisbon POR",    "?",          "Prague CZE"};
const char* const Results[] = {"1-0", "0-1", "1/2-1/2", "*"};

struct Line {
    const char* eco;
    std::vector<const char*> moves;
};

// Moves stand without numbers, White's at even indexes; main adds the numbers. Each line has an
// even count of moves, so the tail that follows begins with White.
const Line Lines[] = {
    {"C65", {"e4",   "e5",   "Nf3",  "Nc6", "Bb5",   "Nf6",  "O-O", "Nxe4", "d4", "Nd6",
             "Bxc6", "dxc6", "dxe5", "Nf5", "Qxd8+", "Kxd8", "Nc3", "Ke8",  "h3", "h5"}},
    {"B90", {"e4",  "c5",  "Nf3", "d6",  "d4",  "cxd4", "Nxd4",  "Nf6",  "Nc3", "a6", "Be3", "e5",
             "Nb3", "Be6", "f3",  "Be7", "Qd2", "O-O",  "O-O-O", "Nbd7", "g4",  "b5", "g5",  "b4"}},
    {"D37", {"d4", "Nf6", "c4",   "e6",   "Nf3", "d5",  "Nc3", "Be7", "Bf4", "O-O",
             "e3", "c5",  "dxc5", "Bxc5", "Qc2", "Nc6", "a3",  "Qa5", "Rd1", "Re8"}},
    {"E60", {"d4",   "Nf6", "c4", "g6", "g3", "Bg7", "Bg2", "O-O", "Nc3",  "d6",   "Nf3",
             "Nbd7", "O-O", "e5", "e4", "c6", "h3",  "Qb6", "c5",  "dxc5", "dxe5", "Ne8"}},
    {"A10", {"c4",  "e5",  "Nc3", "Nf6", "Nf3", "Nc6", "g3", "d5",  "cxd5", "Nxd5",
             "Bg2", "Nb6", "O-O", "Be7", "d3",  "O-O", "a3", "Be6", "b4",   "a5"}},
};

const char* const Comments[] = {"{A sharp line.}", "{The usual plan.}",
                                "{White keeps a small edge.}", "{Time trouble began here.}"};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pgn_generate OUT MEGABYTES [--crlf]\n");
        return 2;
    }
    const double megabytes = std::atof(argv[2]);
    const std::string eol = (argc > 3 && std::strcmp(argv[3], "--crlf") == 0) ? "\r\n" : "\n";
    // Binary mode keeps the line ends exactly as chosen, with no translation by the C library.
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "pgn_generate: cannot write %s\n", argv[1]);
        return 1;
    }
    // A size that atof cannot read counts as 0, so the loop is skipped and the file stays empty.
    const long long target = static_cast<long long>(megabytes * 1024 * 1024);
    std::mt19937 random(2008);
    long long written = 0;
    int games = 0;
    std::string game;
    // Only whole games are written, so the file may pass the target by part of the last game.
    while (written < target) {
        const Line& line = Lines[random() % std::size(Lines)];
        const char* result = Results[random() % std::size(Results)];
        const int white = static_cast<int>(random() % std::size(Players));
        // The step from White is 1 to 11 places around the table of 12, so nobody plays himself:
        // white 11 with a draw of 0 gives 0, white 3 with a draw of 10 gives 2.
        const int black = (white + 1 + static_cast<int>(random() % (std::size(Players) - 1))) %
                          static_cast<int>(std::size(Players));
        // Play the line, then a tail of repeated manoeuvres to vary the length.
        std::vector<std::string> moves(line.moves.begin(), line.moves.end());
        const int extra = static_cast<int>(random() % 60);
        static const char* const shuffle[] = {"Rfe1", "Rfe8", "Re2", "Re7", "Re1", "Re8"};
        for (int i = 0; i < extra; ++i) moves.push_back(shuffle[i % 6]);

        char buf[256];
        game.clear();
        // Values go in unescaped, so table entries must not contain quotes or backslashes.
        auto tag = [&](const char* name, const std::string& value) {
            game += "[" + std::string(name) + " \"" + value + "\"]" + eol;
        };
        tag("Event", Events[random() % std::size(Events)]);
        tag("Site", Sites[random() % std::size(Sites)]);
        // Days stop at 28 so that the date exists in every month.
        std::snprintf(buf, sizeof buf, "%d.%02d.%02d", 1970 + static_cast<int>(random() % 55),
                      1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 28));
        tag("Date", buf);
        tag("Round", std::to_string(1 + games % 11));
        tag("White", Players[white]);
        tag("Black", Players[black]);
        tag("Result", result);
        tag("WhiteElo", std::to_string(1800 + random() % 900));
        tag("BlackElo", std::to_string(1800 + random() % 900));
        tag("ECO", line.eco);
        // Counts the main line only; the moves of the inserted variation are not in it.
        tag("PlyCount", std::to_string(moves.size()));
        game += eol;
        std::string text;
        int column = 0;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            std::string word;
            if (i % 2 == 0) word = std::to_string(i / 2 + 1) + ". ";
            word += moves[i];
            if (random() % 23 == 0)
                word += std::string(" ") + Comments[random() % std::size(Comments)];
            // Index 6 is White's fourth move (6 / 2 + 1 = 4), which is why the fixed variation
            // starts with number 4.
            if (i == 6 && random() % 3 == 0) word += " (4. d3 d6 5. c3)";
            // A word here is the move with its number, comment and variation, and is never split.
            // The joining space is not counted in the test: column 70 plus a word of 8 passes and
            // makes a line of 79 characters.
            if (column + static_cast<int>(word.size()) > 78) {
                text += eol;
                column = 0;
            } else if (column > 0) {
                text += ' ';
                ++column;
            }
            text += word;
            column += static_cast<int>(word.size());
        }
        game += text + " " + result + eol + eol;
        if (std::fwrite(game.data(), 1, game.size(), out) != game.size()) {
            std::fprintf(stderr, "pgn_generate: cannot write %s\n", argv[1]);
            std::fclose(out);
            return 1;
        }
        written += static_cast<long long>(game.size());
        ++games;
    }
    // Buffered data may reach the disk only now, so a full disk can first show up here.
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "pgn_generate: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%d games\n", games);
    return 0;
}
