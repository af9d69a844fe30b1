#include "output.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>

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
        ssize_t w = write(fd, text, n);
        if (w <= 0)
            return;
        text += w;
        n -= size_t(w);
    }
}

void printLeveled(int mask, const char *format, ...)
{
    char buffer[8192];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    size_t len = size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1;
    // One write per print, so a reader of the pipe sees whole pieces at once.
    if (mask & OUT_STDOUT)
        writeAll(1, buffer, len);
    FILE *files[3] = {logFile, errFile, dumpFile};
    for (int i = 0; i < 3; i++)
        if (files[i] && (mask & (2 << i))) {
            std::fwrite(buffer, 1, len, files[i]);
            std::fflush(files[i]);
        }
}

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
