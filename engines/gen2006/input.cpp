// Our own line buffer over read(2) on descriptor 0, so that polling and reading agree.
#include "input.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace sloam {

namespace {

char buffer[8192];
int fill = 0;
bool at_eof = false;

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

} // namespace

int read_line(char *buf, int size)
{
    while (!have_line() && !at_eof) read_more();
    if (fill == 0) return 0;
    int limit = size - 1;
    int n = 0;
    while (n < fill && n < limit) {
        if (buffer[n++] == '\n') break;
    }
    memcpy(buf, buffer, n);
    buf[n] = 0;
    memmove(buffer, buffer + n, fill - n);
    fill -= n;
    return n;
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
