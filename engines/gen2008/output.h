// The leveled print: standard output and the three log files.
#ifndef GEN2008_OUTPUT_H
#define GEN2008_OUTPUT_H

enum {
    OUT_STDOUT = 1,
    OUT_LOG = 2,
    OUT_ERR = 4,
    OUT_DUMP = 8,
};

void openLogFiles();
void closeLogFiles();
void printLeveled(int mask, const char *format, ...) __attribute__((format(printf, 2, 3)));
int prefixEqualNoCase(const char *a, const char *b, int n);

#endif
