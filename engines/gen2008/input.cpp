#include "input.h"

#include <algorithm>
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

// True when a whole line (or the end of input, or a full buffer that its
// reader will empty) is waiting.
static bool lineWaiting()
{
    return std::memchr(pending, '\n', size_t(pendingLen)) != nullptr || pendingLen == int(sizeof pending) ||
           (inputEnded && pendingLen > 0);
}

// Moves the first n pending characters to the line, as far as it has room.
static void takePiece(std::string &line, int n)
{
    if (line.size() < MAX_INPUT_LINE)
        line.append(pending, std::min<size_t>(size_t(n), MAX_INPUT_LINE - line.size()));
    std::memmove(pending, pending + n, size_t(pendingLen - n));
    pendingLen -= n;
}

void readLine(std::string &line)
{
    line.clear();
    bool any = false;
    for (;;) {
        if (const char *end = static_cast<const char *>(std::memchr(pending, '\n', size_t(pendingLen)))) {
            takePiece(line, int(end - pending) + 1);
            return;
        }
        if (pendingLen > 0) {
            any = true;
            takePiece(line, pendingLen);
        }
        if (inputEnded) {
            if (!any)
                line = "quit\n";
            return;
        }
        fillOnce(true);
    }
}

int inputAvailable()
{
    if (lineWaiting())
        return 1;
    fillOnce(false);
    return lineWaiting() || inputEnded ? 1 : 0;
}

void pollInput(Position *pos, SearchData *sd)
{
    if (!inputAvailable())
        return;
    static std::string text;
    readLine(text);
    const char *line = text.c_str();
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
    if (lineWaiting() || inputEnded)
        return;
    pollfd p;
    p.fd = 0;
    p.events = POLLIN;
    p.revents = 0;
    poll(&p, 1, ms);
}
