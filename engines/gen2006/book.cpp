// Opening books: count the continuations of the moves played and draw one by weight.
#include "book.h"

#include <cstdlib>
#include <cstring>
#include <sys/time.h>

#include "board.h"
#include "movegen.h"
#include "position.h"

namespace sloam {

// Picks an opening move by matching the game so far against the text lines of book_file. book_move
// spells the history out as a prefix, collects the legal continuation of each matching line and
// draws one at random, weighted by how many lines play it. open_book leaves book_file null, and
// book_move returns 0 until it is set.
FILE *wbook = nullptr;
FILE *bbook = nullptr;
FILE *book_file = nullptr;

static const char *const wname = "brannicw.obk";
static const char *const bname = "brannicb.obk";

void open_book()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    srand(unsigned(int64_t(tv.tv_sec) * 1000 + tv.tv_usec / 1000));
    close_book();
    wbook = fopen(wname, "r");
    bbook = fopen(bname, "r");
    printf("info string Opening book %s: %s\n", wbook ? "found" : "missing", wname);
    printf("info string Opening book %s: %s\n", bbook ? "found" : "missing", bname);
    printf("\n");
}

void close_book()
{
    if (wbook) fclose(wbook);
    if (bbook) fclose(bbook);
    // book_file may be the same handle as wbook or bbook, which must not be closed twice.
    if (book_file && book_file != wbook && book_file != bbook) fclose(book_file);
    wbook = bbook = book_file = nullptr;
}

int book_match(const char *prefix, const char *line)
{
    return strncmp(prefix, line, strlen(prefix)) == 0;
}

int parsemove(const char *text, int, int count)
{
    int from = (text[0] - 'a') + 8 * (text[1] - '1');
    int to = (text[2] - 'a') + 8 * (text[3] - '1');
    for (int i = 0; i < count; i++) {
        // The move list must already be in M[63], with count entries. The low 12 bits hold from +
        // 64 * to, so e2e4 is 12 + 64 * 28 = 1804.
        int m = M[63][i].move;
        if ((m & 0xFFF) != from + 64 * to) continue;
        int want = 0;
        if (mv_prom(m)) {
            switch (text[4]) {
            case 'n': case 'N': want = KNIGHT; break;
            case 'b': case 'B': want = BISHOP; break;
            case 'r': case 'R': want = ROOK; break;
            default: want = QUEEN; break;
            }
        }
        if (mv_prom(m) == want) return m;
    }
    return 0;
}

int book_move(int, int count)
{
    int cand[50], cnt[50];
    int ncand = 0, total = 0;
    if (!book_file) return 0;
    int ply = hist_index();
    if (ply > 25) return 0;

    char played[1024];
    played[0] = 0;
    for (int i = 0; i < ply; i++) {
        strcat(played, displaymove(H[i].move));
        strcat(played, " ");
    }
    size_t plen = strlen(played);

    rewind(book_file);
    char line[1024];
    while (fgets(line, sizeof line, book_file)) {
        if (!book_match(played, line)) continue;
        // The prefix ends in a space, so a match stops at a move boundary and next starts at the
        // following move. With an empty history every line matches.
        const char *next = line + plen;
        if (strlen(next) < 4) continue;
        int m = parsemove(next, 0, count);
        if (!m) continue;
        int k = 0;
        while (k < ncand && cand[k] != m) k++;
        if (k < ncand) cnt[k]++;
        else if (ncand < 50) {
            cand[ncand] = m;
            cnt[ncand++] = 1;
        }
        total++;
    }
    if (ncand == 0) return 0;

    printf("info string book moves percentage: ");
    for (int k = 0; k < ncand; k++) printf("%s(%d) ", displaymove(cand[k]), cnt[k] * 100 / total);
    // With counts 3 and 1, r runs from 0 to 3: 0 to 2 fall below zero at the first move, and 3
    // goes on to the second.
    int r = rand() % total;
    int chosen = cand[0];
    for (int k = 0; k < ncand; k++) {
        r -= cnt[k];
        if (r < 0) {
            chosen = cand[k];
            break;
        }
    }
    printf("random book move: %s\n", displaymove(chosen));
    return chosen;
}

} // namespace sloam
