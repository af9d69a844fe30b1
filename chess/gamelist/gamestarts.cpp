#include "chess/gamelist/gamestarts.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view EventTag = "[Event ";
constexpr std::string_view LineEventTag = "\n[Event ";

const char* Find(const char* from, const char* end, std::string_view what) {
    if (end - from < static_cast<std::ptrdiff_t>(what.size())) return nullptr;
    return static_cast<const char*>(
        memmem(from, static_cast<std::size_t>(end - from), what.data(), what.size()));
}

}  // namespace

void TGameStartScanner::Feed(const char* data, std::size_t size) {
    if (size == 0) return;
    // The bytes kept from the last block go in front of the new ones, so that
    // a match across the boundary is seen; a match that lies wholly in the
    // kept bytes was reported with the last block.
    const std::size_t head = std::min(size, Carry);
    char joined[2 * Carry];
    std::memcpy(joined, tail_, tailSize_);
    std::memcpy(joined + tailSize_, data, head);
    Scan(joined, tailSize_ + head, tailSize_, seen_ - static_cast<std::int64_t>(tailSize_));
    Scan(data, size, 0, seen_);

    seen_ += static_cast<std::int64_t>(size);
    if (size >= Carry) {
        std::memcpy(tail_, data + size - Carry, Carry);
        tailSize_ = Carry;
    } else {
        const std::size_t keep = std::min(Carry - size, tailSize_);
        std::memmove(tail_, tail_ + tailSize_ - keep, keep);
        std::memcpy(tail_ + keep, data, size);
        tailSize_ = keep + size;
    }
}

// Reports the starts whose match ends beyond `carried` bytes of buffer (those
// before were reported already). `base` is the file offset of buffer[0].
void TGameStartScanner::Scan(const char* buffer, std::size_t size, std::size_t carried,
                             std::int64_t base) {
    const char* end = buffer + size;
    const char* from = buffer;
    auto isNew = [&](const char* match, std::size_t length) {
        return static_cast<std::size_t>(match - buffer) + length > carried;
    };
    // In the joined boundary bytes only matches that reach into the new block
    // count; in the block itself only those that start in it (the carried part
    // is empty there).
    const bool boundary = carried > 0;
    if (!firstFound_) {
        const char* m = Find(from, end, EventTag);
        while (m && !isNew(m, EventTag.size())) m = Find(m + 1, end, EventTag);
        if (!m) return;
        if (boundary && static_cast<std::size_t>(m - buffer) >= carried) return;  // the block's own
        firstFound_ = true;
        found_(base + (m - buffer));
        from = m + 1;
    }
    for (const char* m = Find(from, end, LineEventTag); m; m = Find(m + 1, end, LineEventTag)) {
        if (!isNew(m, LineEventTag.size())) continue;
        if (boundary && static_cast<std::size_t>(m - buffer) >= carried) break;  // the block's own
        found_(base + (m - buffer) + 1);
    }
}
