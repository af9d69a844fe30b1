/*
 * Formats a message and sends it to standard output and up to three files, picked by bits in a
 * mask. A file that is not open is skipped, so openLogFiles has to run before anything reaches the
 * logs. A case-blind prefix test for command text sits alongside.
 */
#include "output.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>

#include <vector>

static FILE *logFile;
static FILE *errFile;
static FILE *dumpFile;

void openLogFiles()
{
    logFile = std::fopen("logfile.txt", "w");
    errFile = std::fopen("errfile.txt", "a+");
    dumpFile = std::fopen("dumpfile.txt", "a+");
}

void closeLogFiles()
{
    if (logFile) std::fclose(logFile);
    if (errFile) std::fclose(errFile);
    if (dumpFile) std::fclose(dumpFile);
    logFile = errFile = dumpFile = nullptr;
}

static void writeAll(int fd, const char *text, size_t n)
{
    while (n > 0) {
        // A pipe may take just part of the text, so the loop resumes at the first unwritten byte;
        // an error or a zero result drops the rest.
        ssize_t w = write(fd, text, n);
        if (w <= 0)
            return;
        text += w;
        n -= size_t(w);
    }
}

void printLeveled(int mask, const char *format, ...)
{
    char small[8192];
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // A long text (the echo of a long command line) is formatted again whole.
    std::vector<char> large;
    const char *buffer = small;
    // A result of 8191 still fits with its end byte; 8192 does not.
    if (size_t(n) >= sizeof small) {
        large.resize(size_t(n) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        buffer = large.data();
    }
    va_end(again);
    size_t len = size_t(n);
    // One write per print, so a reader of the pipe sees whole pieces at once.
    if (mask & OUT_STDOUT)
        writeAll(1, buffer, len);
    FILE *files[3] = {logFile, errFile, dumpFile};
    // 2 << i gives 2, 4 and 8, the mask bits in the order of files.
    for (int i = 0; i < 3; i++)
        if (files[i] && (mask & (2 << i))) {
            std::fwrite(buffer, 1, len, files[i]);
            std::fflush(files[i]);
        }
}

// Returns 0 on a match, as strcmp does, so callers negate the result.
int prefixEqualNoCase(const char *a, const char *b, int n)
{
    for (int i = 0; i < n; i++) {
        int ca = std::tolower((unsigned char)a[i]);
        int cb = std::tolower((unsigned char)b[i]);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}
