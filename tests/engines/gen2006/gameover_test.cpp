// Game-over claims: mate, stalemate, fifty moves, repetition, insufficient material.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "gameover.h"
#include "test_util.h"

using namespace sloam;

namespace {

// Points descriptor 1 at a temporary file while isgameover runs, then returns the text it printed
// there. The return value is checked against that text: 1 when something was printed, 0 when
// nothing was.
std::string claimOf(int side)
{
    // Text still buffered from earlier output would otherwise land in the file and be taken for
    // part of the claim.
    fflush(stdout);
    char name[] = "/tmp/sloam_claimXXXXXX";
    int fd = mkstemp(name);
    int saved = dup(1);
    dup2(fd, 1);
    int over = isgameover(side);
    // Must come before descriptor 1 is restored, or the claim would go to the real output and the
    // file would stay empty.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    // Descriptor 1 shared its file offset with fd, so the offset now stands after the claim and
    // reading needs a rewind.
    lseek(fd, 0, SEEK_SET);
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fd);
    unlink(name);
    EXPECT_EQ(over, out.empty() ? 0 : 1);
    return out;
}

} // namespace

TEST(GameOver, Claims)
{
    struct Case {
        const char *fen;
        const char *claim;
    } cases[] = {
        {"R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "info string 1-0 {BrannicSloam claims Black is mated}\n"},
        {"6k1/5ppp/8/8/8/8/5PPP/r5K1 w - - 0 1", "info string 0-1 {BrannicSloam claims White is mated}\n"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info string 1/2-1/2 {BrannicSloam claims stalemate}\n"},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 100 80", "info string 1/2-1/2 {BrannicSloam claims Draw by fifty move rule}\n"},
        {"4k3/8/8/8/8/2b5/8/4K1N1 w - - 0 1",
         "info string 1/2-1/2 {BrannicSloam claims Draw by insufficient mating material}\n"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         "info string 1/2-1/2 {BrannicSloam claims Draw by insufficient mating material}\n"},
        {"4k3/8/8/8/8/8/8/3NK1N1 w - - 0 1", ""},   // two knights are not claimed
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", ""},
    };
    for (auto &c : cases) {
        int side = setup(c.fen);
        EXPECT_EQ(claimOf(side), c.claim) << c.fen;
    }
}

TEST(GameOver, RepetitionNeedsTwoEarlierOccurrences)
{
    // Four plies bring both pieces home, so the set-up position recurs after plies 4 and 8.
    int side = setup("4k3/8/8/8/8/8/4P3/4K1N1 w - - 0 1");
    const char *cycle[] = {"g1f3", "e8d8", "f3g1", "d8e8"};
    for (const char *m : cycle) {
        ASSERT_TRUE(domove(findMove(side, m), side));
        side = 1 - side;
    }
    EXPECT_EQ(claimOf(side), "");  // one earlier occurrence: the search scores 0, no claim
    for (const char *m : cycle) {
        ASSERT_TRUE(domove(findMove(side, m), side));
        side = 1 - side;
    }
    EXPECT_EQ(claimOf(side), "info string 1/2-1/2 {BrannicSloam claims Draw by three-fold repetition}\n");
}
