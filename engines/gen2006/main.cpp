// The engine program: banner, unbuffered streams, tables, command loop.
#include <cstdio>

#include "bitboard.h"
#include "searchinfo.h"
#include "uci.h"

// The banner is flushed before buffering goes off, and initarr runs before uci_loop, because
// commands may need the tables from the first one on.
int main()
{
    printf("%s %s by Orrin Vastmer\n", sloam::engine_name, sloam::version_string);
    sloam::use_own_book = 0;
    fflush(stdout);
    setbuf(stdout, nullptr);
    setbuf(stdin, nullptr);
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
    sloam::initarr();
    sloam::rsi.ponder_option = 0;
    sloam::uci_loop();
}
