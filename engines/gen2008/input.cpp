#include "input.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "output.h"
#include "search.h"
#include "uci.h"

// Bytes read from fd 0 and not yet handed out as lines.
static char pending[8192];
static int pendingLen;
static bool inputEnded;

// One read(2); without block only when poll() says it will not wait.
static void fillOnce(bool block)
{
    if (inputEnded || pendingLen == int(sizeof pending))
        return;
    if (!block) {
        pollfd p;
        p.fd = 0;
        p.events = POLLIN;
        p.revents = 0;
        if (poll(&p, 1, 0) <= 0)
            return;
    }
    ssize_t n;
    do {
        n = read(0, pending + pendingLen, sizeof pending - size_t(pendingLen));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        inputEnded = true;
        return;
    }
    pendingLen += int(n);
}

// Length of the next line (or piece of an over-long line) ready to hand
// out; 0 when none is complete yet.
static int nextPiece(int size)
{
    int limit = size - 1;
    for (int i = 0; i < pendingLen && i < limit; i++)
        if (pending[i] == '\n')
            return i + 1;
    if (pendingLen >= limit)
        return limit;
    if (inputEnded && pendingLen > 0)
        return pendingLen;
    return 0;
}

static void takePiece(char *buf, int n)
{
    std::memcpy(buf, pending, size_t(n));
    buf[n] = 0;
    std::memmove(pending, pending + n, size_t(pendingLen - n));
    pendingLen -= n;
}

void readLine(char *buf, int size)
{
    for (;;) {
        int n = nextPiece(size);
        if (n > 0) {
            takePiece(buf, n);
            return;
        }
        if (inputEnded) {
            std::strncpy(buf, "quit\n", size_t(size));
            buf[size - 1] = 0;
            return;
        }
        fillOnce(true);
    }
}

static const int POLL_LINE = 256;

int inputAvailable()
{
    int n = nextPiece(POLL_LINE);
    if (n > 0)
        return n;
    fillOnce(false);
    n = nextPiece(POLL_LINE);
    if (n > 0)
        return n;
    return inputEnded ? 1 : 0;
}

void pollInput(Position *pos, SearchData *sd)
{
    if (!inputAvailable())
        return;
    char line[POLL_LINE];
    readLine(line, POLL_LINE);
    printLeveled(OUT_LOG, "%s\n", line);
    if (!prefixEqualNoCase(line, "quit", 4)) {
        uciQuit(pos);
    } else if (!prefixEqualNoCase(line, "stop", 4)) {
        sd->status = 0;
        printLeveled(OUT_LOG, "info string Aborting search\n");
    } else if (!prefixEqualNoCase(line, "ponderhit", 9)) {
        uciPonderHit(sd);
    } else if (!prefixEqualNoCase(line, "isready", 7)) {
        printLeveled(OUT_STDOUT | OUT_LOG, "readyok\n");
    }
}

void waitForInput(int ms)
{
    if (nextPiece(POLL_LINE) > 0 || inputEnded)
        return;
    pollfd p;
    p.fd = 0;
    p.events = POLLIN;
    p.revents = 0;
    poll(&p, 1, ms);
}
