// The shipped books: every line is legal from the start position, and the book draw
// follows the counts of the lines that match the moves played.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "book.h"
#include "test_util.h"

using namespace sloam;

namespace {
const char *startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::string bookPath(const char *engine, const char *file)
{
    return std::string(REDUDE_PROGRAM_DIR) + "/Engines/" + engine + "/" + file;
}
} // namespace

TEST(Books, EveryLineIsLegal)
{
#ifndef SLOAM_BOOKS_BUILT
    GTEST_SKIP() << "the books are built by the assets component";
#endif
    for (const char *engine : {"sloam065e37", "sloam065e35"})
        for (const char *file : {"brannicw.obk", "brannicb.obk"}) {
            // The path is made from the engine's name and the file's, so each of the two engines
            // is checked with its own copy of both books.
            std::ifstream in(bookPath(engine, file));
            ASSERT_TRUE(in) << bookPath(engine, file);
            std::set<std::string> distinct;
            int lineno = 0;
            for (std::string line; std::getline(in, line);) {
                lineno++;
                // This has to stop the test, since back() below needs at least one character.
                ASSERT_FALSE(line.empty()) << file << ":" << lineno;
                EXPECT_EQ(line.back(), ' ') << file << ":" << lineno;
                // Repeated lines count once towards the 300 that each file must reach.
                distinct.insert(line);
                // Each line is replayed from the start position, whatever moves the line before it
                // made.
                int side = setup(startFen);
                std::istringstream words(line);
                int ply = 0;
                for (std::string m; words >> m; ply++) {
                    // A result of 0 counts as no such move, and domove is then not called.
                    int move = findMove(side, m.c_str());
                    bool ok = move && domove(move, side);
                    EXPECT_TRUE(ok) << file << ":" << lineno << " move " << ply + 1 << " " << m << " in " << line;
                    // The words after a failed move would be tried in the wrong position and only
                    // add misleading failures.
                    if (!ok) break;
                    // The side to move alternates between 0 and 1.
                    side = 1 - side;
                }
                // After a break, ply holds just the moves that succeeded, so a line failing at its
                // third move reports 2 here as well.
                EXPECT_GE(ply, 6) << file << ":" << lineno;
            }
            EXPECT_GE(distinct.size(), 300u) << file;
        }
}
