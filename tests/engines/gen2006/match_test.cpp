// A short match through pipes: sloam065e37 against BrannicSloam when that engine is in
// the program folder, else against itself. Every game is played to its end by the rules:
// every move must be legal by our generator, the side mated or stalemated answers the
// null move, and no game may hang.
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine_process.h"
#include "test_util.h"

namespace {

const char *startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const int kMaxPlies = 400;

struct Player {
    std::string name;
    EngineProcess process;
};

bool startPlayer(Player &p)
{
    if (!p.process.start(enginePath(p.name))) return false;
    p.process.send("uci");
    return p.process.readUntil("uciok", nullptr, 10000);
}

// Plays the moves on our board; returns the side to move, or -1 when a move is illegal.
int replay(const std::vector<std::string> &moves)
{
    int side = setup(startFen);
    for (const std::string &m : moves) {
        int w = findMove(side, m.c_str());
        if (!w || !sloam::domove(w, side)) return -1;
        side = 1 - side;
    }
    return side;
}

// How the game has ended by the rules on our board, or "" while it goes on.
std::string gameEnd(int side)
{
    using namespace sloam;
    if (legalMoves(side).empty()) return king_attacked(side) ? "mate" : "stalemate";
    if (status->fifty > 99) return "fifty moves";
    if (reps(2)) return "repetition";
    bool heavy = false;
    for (int s = 0; s < 2; s++) heavy |= (pieces[s][PAWN] | pieces[s][ROOK] | pieces[s][QUEEN]) != 0;
    if (!heavy && bitcnt(pieces[WHITE][0]) <= 2 && bitcnt(pieces[BLACK][0]) <= 2) return "material";
    return "";
}

} // namespace

TEST(Match, ShortGamesAtFixedDepth)
{
    std::string opponent = access(enginePath("BrannicSloam").c_str(), X_OK) == 0 ? "BrannicSloam" : "sloam065e37";
    std::cout << "opponent: " << opponent << "\n";
    Player players[2];
    players[0].name = "sloam065e37";
    players[1].name = opponent;
    for (Player &p : players) ASSERT_TRUE(startPlayer(p)) << p.name;

    const std::vector<std::vector<std::string>> openings = {
        {"e2e4", "e7e5"}, {"d2d4", "d7d5"}, {"c2c4", "g8f6"}, {"e2e4", "c7c5"}};
    for (size_t g = 0; g < openings.size(); g++) {
        // Colours alternate: in even games our engine has White.
        Player *white = &players[g % 2], *black = &players[1 - g % 2];
        for (Player *p : {white, black}) {
            p->process.send("ucinewgame");
            p->process.send("isready");
            ASSERT_TRUE(p->process.readUntil("readyok", nullptr, 10000)) << p->name;
        }
        std::vector<std::string> moves = openings[g];
        std::string end;
        // The cap only stops a game that would never end: every game must end by the rules.
        for (int plies = 0; plies < kMaxPlies && end.empty(); plies++) {
            int side = replay(moves);
            ASSERT_GE(side, 0) << "game " << g;
            end = gameEnd(side);
            if (!end.empty() && end != "mate" && end != "stalemate") break;
            Player *p = side == 0 ? white : black;
            std::string cmd = "position startpos moves";
            for (auto &m : moves) cmd += " " + m;
            p->process.send(cmd);
            p->process.send("go depth 3");
            std::string line;
            ASSERT_TRUE(p->process.readUntil("bestmove", nullptr, 30000, &line)) << p->name << " game " << g;
            std::string best = line.substr(9);
            best = best.substr(0, best.find(' '));
            if (!end.empty()) {
                // Mated or stalemated: the engine to move knows it has no move.
                EXPECT_EQ(best, "0000") << p->name << " game " << g << " after" << cmd.substr(23);
                break;
            }
            auto legal = legalMoves(side);
            ASSERT_NE(std::find(legal.begin(), legal.end(), best), legal.end())
                << p->name << " played " << best << " after" << cmd.substr(23);
            moves.push_back(best);
        }
        std::cout << "game " << g << ": " << moves.size() << " plies, " << (end.empty() ? "not ended" : end)
                  << "\n";
        EXPECT_FALSE(end.empty()) << "game " << g << " did not end in " << kMaxPlies << " plies";
    }
    for (Player &p : players) {
        p.process.send("quit");
        EXPECT_GE(p.process.waitExit(10000), 0) << p.name;
    }
}
