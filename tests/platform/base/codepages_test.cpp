#include "platform/base/codepages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Constants of this test program's read-only segment, each on pages of its
// own: the table fills a 64 KB window (the kernel maps the pages around a
// touched one within such a window).
constexpr std::size_t TablePages = 16;
alignas(65536) const unsigned char Table[TablePages * 4096] = {1, 2, 3, 4, 5, 6, 7, 8};
alignas(4096) const unsigned char Patched[4096] = {42};

// How many pages of [address, address + bytes) are mapped in this process
// (/proc/self/pagemap's present bit).
int PresentPages(const void* address, std::size_t bytes) {
    const std::uintptr_t page = 4096;
    const auto first = reinterpret_cast<std::uintptr_t>(address) / page;
    const std::size_t count = (bytes + page - 1) / page;
    const int fd = open("/proc/self/pagemap", O_RDONLY);
    if (fd < 0) return -1;
    std::vector<std::uint64_t> entries(count);
    const ssize_t n = pread(fd, entries.data(), count * 8, off_t(first * 8));
    close(fd);
    if (n != ssize_t(count * 8)) return -1;
    int present = 0;
    for (std::uint64_t e : entries) present += int(e >> 63);
    return present;
}

unsigned Sum(const volatile unsigned char* p, std::size_t n) {
    unsigned s = 0;
    for (std::size_t i = 0; i < n; ++i) s += p[i];
    return s;
}

}  // namespace

TEST(CodePages, TheFilesPagesGoAndComeBackAsTheyWere) {
    const unsigned before = Sum(Table, sizeof Table);
    ASSERT_EQ(before, 36u);
    ASSERT_EQ(PresentPages(Table, sizeof Table), int(TablePages));
    EXPECT_GT(ReleaseLoadedCodePages(), 0u);
    EXPECT_EQ(PresentPages(Table, sizeof Table), 0);
    EXPECT_EQ(Sum(Table, sizeof Table), before);
    // The program's and the libraries' code runs on.
    EXPECT_EQ(std::to_string(1234), "1234");
}

TEST(CodePages, ASegmentWithAPageOfItsOwnKeepsIt) {
    // As a debugger's breakpoint does: a page of a read-only segment written
    // once, then read-only again.
    auto* page = const_cast<unsigned char*>(Patched);
    ASSERT_EQ(mprotect(page, 4096, PROT_READ | PROT_WRITE), 0);
    *reinterpret_cast<volatile unsigned char*>(page) = 7;
    ASSERT_EQ(mprotect(page, 4096, PROT_READ), 0);
    ReleaseLoadedCodePages();
    EXPECT_EQ(*reinterpret_cast<const volatile unsigned char*>(Patched), 7);
    EXPECT_EQ(Sum(Table, sizeof Table), 36u);
}
