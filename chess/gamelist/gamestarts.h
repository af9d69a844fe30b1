#pragma once
// Finds where the games of a PGN file start while the file is read block by
// block: the first game at the first "[Event " anywhere, every later one at
// "[Event " right after a line feed. Matches that straddle two blocks are
// found too. Offsets are 64-bit, so files above 2 GB index like small ones.

#include <cstddef>
#include <cstdint>
#include <functional>

class TGameStartScanner {
public:
    // Called with the file offset of the "[" of each game start, in order.
    using TStartFound = std::function<void(std::int64_t offset)>;

    explicit TGameStartScanner(TStartFound found) : found_(std::move(found)) {}

    // The next block of the file; blocks follow each other without gaps.
    void Feed(const char* data, std::size_t size);
    std::int64_t BytesSeen() const { return seen_; }
    bool FirstFound() const { return firstFound_; }

private:
    static constexpr std::size_t Carry = 7;  // bytes of "\n[Event " minus one

    void Scan(const char* buffer, std::size_t size, std::size_t carried, std::int64_t base);

    TStartFound found_;
    bool firstFound_ = false;
    std::int64_t seen_ = 0;
    char tail_[Carry] = {};
    std::size_t tailSize_ = 0;
};
