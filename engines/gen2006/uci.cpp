// UCI command loop and the input test that the search polls.
#include "uci.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board.h"
#include "book.h"
#include "clock.h"
#include "evalcache.h"
#include "gameover.h"
#include "input.h"
#include "movegen.h"
#include "position.h"
#include "searchinfo.h"
#include "think.h"
#include "tt.h"

namespace sloam {

// Kept in step with the book by handle_command, which opens or closes the book in the same branch
// that sets this flag.
int use_own_book = 0;
const char *const engine_name = "Brannic Sloam";
#ifdef SLOAM_E35
const char *const version_string = "0.065e35";
#else
const char *const version_string = "0.065e37";
#endif

static const char *const start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0";

// Case map: ASCII letters and the upper half's accented capitals fold to lower case.
static unsigned char cm[256];
static bool cm_ready = false;

// The identity map comes first, so bytes outside the three ranges compare as themselves. The
// ranges then move up by 32: 'A' is 65 and folds to 97, 'a'.
static void init_cm()
{
    for (int i = 0; i < 256; i++) cm[i] = (unsigned char)i;
    for (int i = 'A'; i <= 'Z'; i++) cm[i] = (unsigned char)(i + 32);
    for (int i = 193; i <= 196; i++) cm[i] = (unsigned char)(i + 32);
    for (int i = 198; i <= 218; i++) cm[i] = (unsigned char)(i + 32);
    cm_ready = true;
}

// Stops at the first difference or at the end of a. If b ends first, its zero byte differs from
// whatever a still holds, so neither string is read past its end.
int strcasecmp(const char *a, const char *b)
{
    if (!cm_ready) init_cm();
    const unsigned char *x = (const unsigned char *)a, *y = (const unsigned char *)b;
    while (*x && cm[*x] == cm[*y]) {
        x++;
        y++;
    }
    return cm[*x] - cm[*y];
}

int strncasecmp(const char *a, const char *b, int n)
{
    if (!cm_ready) init_cm();
    const unsigned char *x = (const unsigned char *)a, *y = (const unsigned char *)b;
    for (int i = 0; i < n; i++, x++, y++) {
        if (!*x) return 0;
        if (cm[*x] != cm[*y]) return cm[*x] - cm[*y];
    }
    return 0;
}

// Compares no more than the keyword's length, so arguments and the line end after it do not
// matter. The order of the tests in handle_command therefore counts.
static bool is_cmd(const char *line, const char *kw) { return strncasecmp(line, kw, int(strlen(kw))) == 0; }

// The cast matters: isspace is undefined for a negative char, which a byte above 127 can be.
static const char *skip_ws(const char *p)
{
    while (*p && isspace((unsigned char)*p)) p++;
    return p;
}

// Serves both "ucinewgame" and the Clear Hash option, so that option empties the evaluation tables
// as well.
void uci_newgame()
{
    tt.date = 0;
    clear_trans();
    clear_eval_tables();
}

// Reached from the command loop and, through check4input, from inside a running search, which is
// then never returned to. exit flushes what puts has buffered.
[[noreturn]] void quit()
{
    close_book();
    free_hash_tables();
    puts("info string Brannic Sloam is closing");
    exit(0);
}

// Finds the generated move that fits the text, or returns 0. The text must have at least four
// characters. The low twelve bits of a move word are from + 64 * to: e2e4 gives 12 + 64 * 28 =
// 1804. Moves are generated into row 63 of M, and legality is left to domove in the caller.
static int token_move(const char *tok, int side)
{
    int n = genmoves(side, 63);
    int from = (tok[0] - 'a') + 8 * (tok[1] - '1');
    int to = (tok[2] - 'a') + 8 * (tok[3] - '1');
    for (int i = 0; i < n; i++) {
        int m = M[63][i].move;
        if ((m & 0xFFF) != from + 64 * to) continue;
        // An ordinary move has promotion field 0 and so matches want 0, whatever the fifth
        // character is. For a promotion, a missing or unknown letter means a queen: e7e8 is read
        // as e7e8q.
        int want = 0;
        if (mv_prom(m)) {
            switch (tok[4]) {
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

void position_command(const char *line, int *side)
{
    const char *p = line + 8;
    if (*p) p++;
    p = skip_ws(p);
    if (strncmp(p, "startpos", 8) == 0) {
        p = skip_ws(p + 8);
        set_position(start_fen, side);
    } else if (strncmp(p, "fen", 3) == 0) {
        // set_position gets the FEN with the moves list still behind it. The scan then walks to
        // the word "moves", which no FEN field can contain.
        p = skip_ws(p + 3);
        // The moves of a refused position are not played on the one that stays.
        if (!set_position(p, side)) return;
        while (*p && strncmp(p, "moves", 5) != 0) p++;
    }
    // With neither "startpos" nor "fen" the board and side stay as they are, and a moves list is
    // played on from there.
    p = skip_ws(p);
    if (strncmp(p, "moves", 5) != 0) return;
    p = skip_ws(p + 5);
    while (*p) {
        char tok[16];
        int n = 0;
        while (*p && !isspace((unsigned char)*p)) {
            // A longer word is cut to 15 characters but still consumed whole, so the next round
            // starts at the next word.
            if (n < 15) tok[n++] = *p;
            p++;
        }
        tok[n] = 0;
        for (int i = n; i < 5; i++) tok[i] = 0;
        // Fewer than four characters cannot name two squares; 0 sends them down the illegal-move
        // path.
        int m = n >= 4 ? token_move(tok, *side) : 0;
        // Game moves keep room in the history for a search below them. The first move
        // refused for that ends the list, so the side to move stays that of the board.
        if (m && hist_index() >= HISTORY_SIZE - 1 - MAXPLY) {
            // With 512 history entries and 64 plies the limit is 447: from that index on, no game
            // move is accepted.
            printf("info string game history full: %s refused\n", tok);
            return;
        }
        // The moves after an illegal one belong to another game: the legal ones before
        // it and their side to move stay.
        if (!m || !domove(m, *side)) {
            printf("Illegal move: %s\n", tok);
            return;
        }
        p = skip_ws(p);
        *side = 1 - *side;
    }
}

// The offset is the keyword's length plus the space: for "wtime 300000" it is 6 and points at the
// 3. Without the keyword or a number the caller's value stays, which is 0 in go_command.
static void read_int(const char *text, const char *kw, int offset, int *value)
{
    const char *k = strstr(text, kw);
    if (k) sscanf(k + offset, "%d", value);
}

// side comes by value: the best move is played on the board here, but the caller's side is not
// switched. A position command with "startpos" or an accepted FEN sets both again.
static void go_command(const char *line, int side)
{
    int infinite = 0, ponder = 0, wtime = 0, btime = 0, winc = 0, binc = 0, movestogo = 0, depth = 0,
        nodes = 0, mate = 0, movetime = 0;
    const char *t = strlen(line) > 3 ? line + 3 : line + strlen(line);
    read_int(t, "wtime", 6, &wtime);
    read_int(t, "btime", 6, &btime);
    read_int(t, "winc", 5, &winc);
    read_int(t, "binc", 5, &binc);
    read_int(t, "movestogo", 10, &movestogo);
    read_int(t, "depth", 6, &depth);
    read_int(t, "nodes", 6, &nodes);
    read_int(t, "mate", 5, &mate);
    read_int(t, "movetime", 9, &movetime);
    if (strstr(t, "infinite")) infinite = 1;
    if (strstr(t, "ponder")) ponder = 1;
    (void)mate;

    // After the engine's own move the side is still the one that made it; when that move
    // gave check, the search would start by taking the king.
    if (king_attacked(1 - side)) {
        puts("info string the side to move can take the king: position refused");
        puts("bestmove 0000");
        return;
    }

    think(infinite, wtime, btime, winc, binc, movestogo, ponder, depth, nodes, movetime, result, side);

    // result[0] is the move to play and result[1] the expected reply, 0 when there is none. Once
    // the move is made the game-over test is for the opponent; if none could be made, it is for
    // the same side.
    if (result[0] != 0 && domove(result[0], side)) {
        printf("bestmove %s", displaymove(result[0]));
        if (result[1] != 0) printf(" ponder %s", displaymove(result[1]));
        printf("\n");
        isgameover(1 - side);
    } else {
        puts("No legal move found. Start a new game.");
        // A controller waits for a bestmove line: the null move answers.
        puts("bestmove 0000");
        isgameover(side);
    }
}

void handle_command(const char *line, int *side)
{
    // "ucinewgame" also begins with "uci", so it must be tested first; otherwise a new game would
    // get the identification reply.
    if (is_cmd(line, "ucinewgame")) {
        uci_newgame();
    } else if (is_cmd(line, "uci")) {
        rsi.state = STATE_STOPPED;
        set_position(start_fen, side);
        printf("id name %s %s\n", engine_name, version_string);
        puts("id author Orrin Vastmer");
        puts("option name Hash type spin default 4 min 1 max 1024");
        puts("option name OwnBook type check default false");
        puts("option name Clear Hash type check default false");
        puts("option name Ponder type check default false");
        puts("uciok");
    } else if (is_cmd(line, "isready")) {
        puts("readyok");
    } else if (is_cmd(line, "position")) {
        position_command(line, side);
    } else if (is_cmd(line, "quit")) {
        quit();
    } else if (is_cmd(line, "go")) {
        go_command(line, *side);
    } else if (is_cmd(line, "setoption name hash value")) {
        // The keyword text is 25 characters long, so the number starts at 26, after a space. A
        // line with nothing there passes 0.
        init_trans(strlen(line) > 26 ? atoi(line + 26) : 0);
    } else if (is_cmd(line, "setoption name ownbook value false")) {
        use_own_book = 0;
        close_book();
    } else if (is_cmd(line, "setoption name ownbook value true")) {
        use_own_book = 1;
        open_book();
    } else if (is_cmd(line, "setoption name clear hash value true")) {
        uci_newgame();
    } else if (is_cmd(line, "setoption name ponder value true")) {
        rsi.ponder_option = 1;
    } else if (is_cmd(line, "setoption name ponder value false")) {
        rsi.ponder_option = 0;
    } else {
        printf("Unknown command %s\n", line);
    }
}

[[noreturn]] void uci_loop()
{
    static std::string line;
    // The side to move lives here between commands; position_command changes it through the
    // pointer.
    int side = WHITE;
    rsi.ponder_option = 0;
    for (;;) {
        if (!read_line(line)) quit();
        handle_command(line.c_str(), &side);
    }
}

// Returns at once when no input waits, so that the search is not held up in read_line. A waiting
// line is consumed, and a command other than the four below is dropped.
void check4input()
{
    if (!bioskey()) return;
    // A buffer of its own: during a search the "go" line in uci_loop is still in use by
    // handle_command through its pointer.
    static std::string line;
    // The end of input during a search counts as "quit".
    if (!read_line(line)) line = "quit\n";
    if (is_cmd(line.c_str(), "quit")) quit();
    else if (is_cmd(line.c_str(), "stop")) {
        rsi.state = STATE_STOPPED;
        rsi.held = 0;
    }
    else if (is_cmd(line.c_str(), "ponderhit")) ponderhit();
    // The protocol wants "readyok" at any time; controllers wait for it.
    else if (is_cmd(line.c_str(), "isready")) puts("readyok");
}

// Turns a pondering search into a timed one, or stops it if it has already done enough. Times are
// measured from start_time, so the time spent pondering counts as used.
void ponderhit()
{
    rsi.held = 0;
    int64_t elapsed = gettime() - rsi.start_time;
    int64_t target = rsi.target_time - rsi.start_time;
    int64_t maxd = rsi.max_time - rsi.start_time;
    // Past the target the search goes on only while a later root move is being searched and the
    // score has dropped by more than 50. An obvious, unchanged best move needs just a sixteenth:
    // with a target of 1600 it stops after 100.
    if ((rsi.iteration > 4 && rsi.root_moves == 1) || rsi.mate_iterations > 1 || elapsed > maxd ||
        (elapsed > target && (rsi.root_move_number == 1 || rsi.score - rsi.prev_score >= -50)) ||
        (elapsed > target / 16 && rsi.iteration > 4 && rsi.obvious_move && !rsi.best_changed))
        rsi.state = STATE_STOPPED;
    else
        rsi.state = STATE_TIMED;
}

} // namespace sloam
