// Our own line buffer over read(2) on descriptor 0, so that polling and reading agree.
#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace sloam {

namespace {

char buffer[8192];
int fill = 0;
bool at_eof = false;

// A full buffer counts as a waiting line: its reader blocks for the rest of it.
bool have_line() { return memchr(buffer, '\n', fill) != nullptr || fill == int(sizeof buffer); }

// One read of whatever is waiting; blocks when nothing is.
void read_more()
{
    if (at_eof || fill == int(sizeof buffer)) return;
    for (;;) {
        ssize_t n = read(0, buffer + fill, sizeof buffer - fill);
        if (n > 0) {
            fill += int(n);
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        at_eof = true;
        return;
    }
}

// Moves the first n buffered characters to the line, as far as it has room.
void take(std::string &line, int n)
{
    if (line.size() < MAX_LINE) line.append(buffer, std::min<std::size_t>(n, MAX_LINE - line.size()));
    memmove(buffer, buffer + n, fill - n);
    fill -= n;
}

} // namespace

bool read_line(std::string &line)
{
    line.clear();
    bool any = false;
    for (;;) {
        if (const char *end = static_cast<const char *>(memchr(buffer, '\n', fill))) {
            take(line, int(end - buffer) + 1);
            return true;
        }
        if (fill > 0) {
            any = true;
            take(line, fill);
        }
        if (at_eof) return any;
        read_more();
    }
}

int bioskey()
{
    if (have_line() || at_eof) return 1;
    pollfd p = {0, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
        read_more();
        return have_line() || at_eof;
    }
    return 0;
}

} // namespace sloam
