// The game-start scanner: the same starts whatever the block sizes, and
// starts that straddle a block boundary.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chess/gamelist/gamestarts.h"

namespace {

// Starts found in the whole text at once.
std::vector<std::int64_t> Reference(const std::string& text) {
    std::vector<std::int64_t> starts;
    std::size_t first = text.find("[Event ");
    if (first == std::string::npos) return starts;
    starts.push_back(static_cast<std::int64_t>(first));
    for (std::size_t at = text.find("\n[Event ", first + 1); at != std::string::npos;
         at = text.find("\n[Event ", at + 1))
        starts.push_back(static_cast<std::int64_t>(at + 1));
    return starts;
}

std::vector<std::int64_t> Scan(const std::string& text, const std::vector<std::size_t>& blocks) {
    std::vector<std::int64_t> starts;
    TGameStartScanner scanner([&](std::int64_t at) { starts.push_back(at); });
    std::size_t at = 0;
    for (std::size_t i = 0; at < text.size(); ++i) {
        const std::size_t n = std::min(blocks[i % blocks.size()], text.size() - at);
        scanner.Feed(text.data() + at, n);
        at += n;
    }
    EXPECT_EQ(scanner.BytesSeen(), static_cast<std::int64_t>(text.size()));
    return starts;
}

}  // namespace

TEST(GameStartScanner, FindsTheSameStartsForAnyBlockSize) {
    // Pieces that make near misses: tags without a line feed before them,
    // "[Event" without its blank, carriage returns, a start at offset 0.
    const std::vector<std::string> pieces = {"[Event \"a\"]\n",
                                             "x[Event \"b\"]",
                                             "\n[Event",
                                             "\r\n[Event \"c\"]\r\n",
                                             "\n\n",
                                             "[Site \"?\"]\n",
                                             "1. e4 e5 ",
                                             "\n[Even",
                                             "t ",
                                             "{[Event }"};
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int count = 5 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        const std::vector<std::int64_t> expected = Reference(text);
        for (const std::vector<std::size_t>& blocks :
             {std::vector<std::size_t>{1}, {2}, {3}, {7}, {8}, {9}, {16384}, {5, 1, 13, 2, 8}}) {
            ASSERT_EQ(Scan(text, blocks), expected) << "round " << round << " text " << text;
        }
    }
}

TEST(GameStartScanner, StartsStraddlingTheBoundaryOfTwoBlocks) {
    constexpr std::size_t block = 16384;
    // The line feed before the second game at every position around the end
    // of the first block; and the first game's "[Event " across it.
    for (std::size_t lf = block - 10; lf <= block + 1; ++lf) {
        std::string text = "[Event \"one\"]\n";
        text += std::string(lf - text.size(), 'x');
        text += "\n[Event \"two\"]\n1. e4 *\n";
        EXPECT_EQ(Scan(text, {block}), (std::vector<std::int64_t>{0, std::int64_t(lf + 1)}))
            << "line feed at " << lf;
    }
    for (std::size_t first = block - 8; first <= block; ++first) {
        std::string text(first, 'y');
        text += "[Event \"one\"]\n";
        EXPECT_EQ(Scan(text, {block}), (std::vector<std::int64_t>{std::int64_t(first)}))
            << "first game at " << first;
    }
}
