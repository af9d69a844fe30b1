// engine_match: plays two UCI engines against each other on a clock and
// reports the score, an SPRT log-likelihood ratio and each engine's use of
// its clock. The 2008 engine's move generator is the referee (legality,
// mate, stalemate); repetition, the fifty-move rule and bare material are
// judged here.
//
//   engine_match A B [--games N] [--concurrency K] [--tc BASE+INC]
//                [--openings FILE] [--plies P] [--seed S] [--max-plies M]
//                [--sprt ELO0,ELO1] [--pgn FILE] [--times FILE] [--from G]
//                [--name-a X] [--name-b Y] [--option-a N=V] [--option-b N=V]
//
// Each opening (the first P plies of a line of the opening file, in short
// algebraic notation after "|") is played twice, A with White and then with
// Black. Engines run in a temporary folder each, with Hash 32 where listed,
// one thread, no pondering and no book of their own. A move that comes after
// the mover's clock has run out loses; so do an illegal move and an engine
// that ends. --from G plays only the games after the first G of the same
// match (same seed, same games), to go on with a match that stopped. --times writes one line per move: game, engine, ply, the clock
// before the move, the time the move took (milliseconds).
#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "attacks.h"
#include "bitboard.h"
#include "material.h"
#include "movegen.h"
#include "position.h"
#include "psqt.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fractional milliseconds on the steady clock, so a change of the system time affects neither the
// timeouts in readLine nor the move times in playGame.
double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// ---- the referee (the engine library keeps static buffers: one at a time)

std::mutex refereeLock;

// A game from the start position onwards. The lists grow together in play, with keys one longer
// than uci and san: after three plies there are four keys. The length of uci also tells whose turn
// it is, so a move must not be added to one list alone.
struct Board {
    Position pos;
    std::vector<uint64_t> keys; // after each ply, the start included
    std::vector<std::string> uci, san;
};

const char *kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Writes a legal move in short algebraic notation. The position must be the one before the move;
// it is changed to look for check and restored before returning. The caller holds refereeLock: the
// mutex is not recursive, so neither this function nor play may take it again.
std::string sanOf(Position *pos, Move m)
{
    int piece = movePiece(m), from = moveFrom(m), to = moveTo(m);
    std::string s;
    if (m & MOVE_CASTLE) {
        s = fileOf(to) == 6 ? "O-O" : "O-O-O";
    } else {
        bool capture = moveCaptured(m) || (m & MOVE_EP);
        if (piece == PAWN) {
            if (capture) {
                s += char('a' + fileOf(from));
                s += 'x';
            }
        } else {
            // The leading blank lines the letters up with piece codes that start at 1 for the
            // pawn.
            s += " PNBRQK"[piece];
            MoveList list;
            generateLegalMoves(pos, &list);
            bool clash = false, sameFile = false, sameRank = false;
            for (int i = 0; i < list.count; i++) {
                Move o = list.moves[i].move;
                // Only another piece of the same kind that can reach the same square matters. As
                // the list holds legal moves, a pinned piece causes no clash.
                if (o == m || movePiece(o) != piece || moveTo(o) != to || moveFrom(o) == from)
                    continue;
                clash = true;
                if (fileOf(moveFrom(o)) == fileOf(from)) sameFile = true;
                if (rankOf(moveFrom(o)) == rankOf(from)) sameRank = true;
            }
            // The file is preferred, then the rank, then both. Rooks on a1 and f1 that can both
            // reach d1 give Rad1; rooks on d1 and d7 that can both reach d4 share a file, so the
            // move from d1 becomes R1d4.
            if (clash) {
                if (!sameFile) s += char('a' + fileOf(from));
                else if (!sameRank) s += char('1' + rankOf(from));
                else {
                    s += char('a' + fileOf(from));
                    s += char('1' + rankOf(from));
                }
            }
            if (capture) s += 'x';
        }
        s += char('a' + fileOf(to));
        s += char('1' + rankOf(to));
        if (m & MOVE_PROMO) {
            s += '=';
            s += " PNBRQK"[movePromotion(m)];
        }
    }
    UndoInfo u;
    makeMove(pos, &u, m);
    // After makeMove the opponent is to move, so this asks whether the move gave check; an empty
    // reply list then makes it mate.
    if (inCheck(pos)) {
        MoveList replies;
        generateLegalMoves(pos, &replies);
        s += replies.count ? '+' : '#';
    }
    unmakeMove(pos, &u);
    return s;
}

// Reduces notation to what identifies the move, so that spellings can be compared: "e8=Q+" and
// "e8Q" both become "e8Q", and castling written with zeros gets letters. playSan applies it to
// both sides of the comparison.
std::string bare(std::string s)
{
    std::string out;
    for (char c : s)
        if (c != '+' && c != '#' && c != '!' && c != '?' && c != '=')
            out += c;
    if (out == "0-0") out = "O-O";
    if (out == "0-0-0") out = "O-O-O";
    return out;
}

void boardStart(Board &b)
{
    std::lock_guard<std::mutex> g(refereeLock);
    // Clears whatever the structure held before, as a Board's position has no initialiser of its
    // own.
    std::memset(&b.pos, 0, sizeof b.pos);
    setPosition(&b.pos, kStart);
    // The start position's key goes in first, so a return to it counts as a repetition.
    b.keys.assign(1, b.pos.hashKey);
    b.uci.clear();
    b.san.clear();
}

// Appends a legal move to all three lists. sanOf has to run before makeMove because it needs the
// position before the move. The undo record is dropped, as game moves are not taken back. The
// caller holds refereeLock.
void play(Board &b, Move m)
{
    b.san.push_back(sanOf(&b.pos, m));
    b.uci.push_back(moveToString(m));
    UndoInfo u;
    makeMove(&b.pos, &u, m);
    b.keys.push_back(b.pos.hashKey);
}

// Plays a move in coordinate notation; false when it is not legal.
bool playUci(Board &b, const std::string &text)
{
    std::lock_guard<std::mutex> g(refereeLock);
    MoveList list;
    generateLegalMoves(&b.pos, &list);
    // Zero means that no legal move matched the text; playGame turns that into a loss for the
    // mover.
    Move m = parseMove(&list, text.c_str());
    if (!m)
        return false;
    play(b, m);
    return true;
}

bool playSan(Board &b, const std::string &text)
{
    std::lock_guard<std::mutex> g(refereeLock);
    MoveList list;
    generateLegalMoves(&b.pos, &list);
    // Instead of parsing the notation, each legal move is written out and compared with the wanted
    // one; the first match is played.
    std::string want = bare(text);
    for (int i = 0; i < list.count; i++)
        if (bare(sanOf(&b.pos, list.moves[i].move)) == want) {
            play(b, list.moves[i].move);
            return true;
        }
    return false;
}

// "" while the game goes on, else the result and why.
std::string gameOver(Board &b, std::string *why, int maxPlies)
{
    std::lock_guard<std::mutex> g(refereeLock);
    Position *pos = &b.pos;
    MoveList list;
    generateLegalMoves(pos, &list);
    // Tested before the draw rules, so a mate given on the hundredth half-move still wins. The
    // side to move is the one that is mated.
    if (list.count == 0) {
        if (inCheck(pos)) {
            *why = "mate";
            return pos->side == WHITE ? "0-1" : "1-0";
        }
        *why = "stalemate";
        return "1/2-1/2";
    }
    // The counter is in half-moves, so 100 stands for fifty moves by each side.
    if (pos->fifty >= 100) {
        *why = "fifty moves";
        return "1/2-1/2";
    }
    // Only positions since the last capture or pawn move can repeat.
    int same = 0;
    size_t last = b.keys.size() - 1;
    // With 40 plies played and a counter of 6, keys 34 to 40 are compared. The test before the
    // subtraction keeps the unsigned value from wrapping when the counter reaches back to the
    // start. The current position counts itself, so three matches are a threefold repetition.
    size_t first = last > size_t(pos->fifty) ? last - size_t(pos->fifty) : 0;
    for (size_t i = first; i <= last; i++)
        if (b.keys[i] == pos->hashKey) same++;
    if (same >= 3) {
        *why = "repetition";
        return "1/2-1/2";
    }
    // With no pawn, rook or queen left, the game is drawn if one minor piece at most remains on
    // the whole board, or if there are only bishops and they all stand on one square colour,
    // whatever their number or owner. Two knights against a bare king play on, as does a knight
    // against a bishop.
    Bitboard heavy = pos->pieces[PAWN - 1] | pos->pieces[ROOK - 1] | pos->pieces[QUEEN - 1];
    Bitboard minors = pos->pieces[KNIGHT - 1] | pos->pieces[BISHOP - 1];
    const Bitboard light = 0x55AA55AA55AA55AAull;
    Bitboard bishops = pos->pieces[BISHOP - 1];
    if (!heavy && (popCount(minors) <= 1 ||
                   (!pos->pieces[KNIGHT - 1] && (!(bishops & light) || !(bishops & ~light))))) {
        *why = "material";
        return "1/2-1/2";
    }
    // Tested last, so a game that ends by itself on the final permitted ply keeps its real result.
    // Opening plies count towards the limit.
    if (int(b.uci.size()) >= maxPlies) {
        *why = "length";
        return "1/2-1/2";
    }
    return "";
}

// ---- engines over pipes

struct EngineSpec {
    // parseArgs stores an absolute path here, because the child changes its folder before it runs
    // the program.
    std::string path, name;
    std::vector<std::pair<std::string, std::string>> options;
};

// Owns one engine process, this side's ends of its two pipes and its temporary folder. start
// acquires them and stop releases them; the destructor calls stop. Output beyond the line just
// returned waits in buffer_ for the next readLine. Nothing in it is locked, so each worker thread
// keeps its own pair.
class Engine {
public:
    explicit Engine(const EngineSpec &spec) : spec_(spec) {}
    ~Engine() { stop(); }

    // Launches the engine and carries out the UCI handshake. It begins with stop, so playGame can
    // also use it to replace an engine that hangs or has ended. False means a failed folder or
    // pipe, no "uciok", or no "readyok" at the end.
    bool start()
    {
        stop();
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        char folder[] = "/tmp/engine_match_XXXXXX";
        if (!mkdtemp(folder))
            return false;
        folder_ = folder;
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 2);
            // Descriptors inherited from the match include the pipes of engines run by other
            // threads. An extra copy of a write end would hide the end of file from its reader.
            for (int fd = 3; fd < 1024; fd++) close(fd);
            if (chdir(folder) != 0) _exit(127);
            execl(spec_.path.c_str(), spec_.path.c_str(), (char *)nullptr);
            // Reached only if execl fails. _exit ends the child without flushing the output
            // buffers it copied from the parent.
            _exit(127);
        }
        // The child's ends are closed here so that read reports end of file once the engine has
        // ended.
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        buffer_.clear();
        send("uci");
        std::vector<std::string> names;
        std::string line;
        for (;;) {
            if (!readLine(line, 30000))
                return false;
            // "option name " is 12 characters long, and the name runs up to " type ", so names
            // with blanks such as "Number of Threads" stay whole.
            if (line.rfind("option name ", 0) == 0) {
                size_t t = line.find(" type ");
                names.push_back(line.substr(12, t == std::string::npos ? std::string::npos : t - 12));
            }
            if (line.rfind("uciok", 0) == 0)
                break;
        }
        for (const std::string &n : names) {
            if (n == "Hash") send("setoption name Hash value 32");
            else if (n == "Threads" || n == "Number of Threads") send("setoption name " + n + " value 1");
            else if (n == "Ponder") send("setoption name Ponder value false");
            else if (n == "OwnBook") send("setoption name OwnBook value false");
        }
        // Sent after the defaults, so --option-a Hash=64 replaces the 32 set above. These are not
        // checked against the names the engine listed.
        for (auto &o : spec_.options)
            send("setoption name " + o.first + " value " + o.second);
        return ready();
    }

    // Asks the engine to quit, waits up to half a second (50 x 10 ms), then kills it; waitpid in
    // either branch keeps it from staying as a zombie. The members are reset on the way, so
    // calling it twice or before start does no work.
    void stop()
    {
        if (pid_ > 0) {
            send("quit");
            for (int i = 0; i < 50; i++) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                usleep(10000);
            }
            if (pid_ > 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
        if (to_ >= 0) close(to_);
        if (from_ >= 0) close(from_);
        to_ = from_ = -1;
        if (!folder_.empty()) {
            std::string cmd = "rm -rf '" + folder_ + "'";
            if (std::system(cmd.c_str()) != 0) { /* left behind in /tmp */ }
            folder_.clear();
        }
    }

    // write may take only part of a line, hence the loop. A failed write is not reported; the
    // caller notices an engine that has gone when it next reads.
    void send(const std::string &line)
    {
        if (to_ < 0)
            return;
        std::string s = line + "\n";
        const char *p = s.data();
        size_t n = s.size();
        while (n > 0) {
            ssize_t w = write(to_, p, n);
            if (w <= 0)
                return;
            p += w;
            n -= size_t(w);
        }
    }

    // Returns one line without its line end, or false on timeout, end of file or a read error. The
    // buffer is searched before the clock is looked at, so a line that has already arrived is
    // returned even with no time left. The limit counts from the call and is not extended by
    // partial data.
    bool readLine(std::string &line, double timeoutMs)
    {
        auto t0 = Clock::now();
        for (;;) {
            size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                buffer_.erase(0, nl + 1);
                return true;
            }
            double left = timeoutMs - msSince(t0);
            if (left <= 0 || from_ < 0)
                return false;
            pollfd p = {from_, POLLIN, 0};
            // Rounded up, because 0.4 ms cut to 0 would make poll return at once and the loop spin
            // until the time is over.
            int r = poll(&p, 1, int(std::ceil(left)));
            if (r <= 0)
                continue;
            char chunk[4096];
            ssize_t n = read(from_, chunk, sizeof chunk);
            // End of file ends the wait immediately, so an engine that exits is noticed without
            // running out the timeout.
            if (n <= 0)
                return false;
            buffer_.append(chunk, size_t(n));
        }
    }

    // Lines other than "readyok" are read and dropped, which also clears output left from an
    // earlier search. The 30 seconds apply to each line, not to the whole wait.
    bool ready()
    {
        send("isready");
        std::string line;
        while (readLine(line, 30000))
            if (line == "readyok")
                return true;
        return false;
    }

    const EngineSpec &spec() const { return spec_; }

private:
    EngineSpec spec_;
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string buffer_, folder_;
};

// ---- the match

struct MoveTime {
    // engine is 0 for A and 1 for B, whatever the colour; ply counts the plies already on the
    // board, the opening included.
    int game, engine, ply;
    double before, used;
};

struct GameResult {
    int game = 0;
    double scoreA = 0; // 1, 0.5 or 0
    std::string result, why, pgn;
    std::vector<MoveTime> times;
    int timeLoss = -1; // engine index that lost on time
};

struct Settings {
    EngineSpec spec[2];
    // games is the number of the last game and not a count from the starting point: --games 400
    // --from 100 plays games 101 to 400.
    int games = 400, concurrency = 4, plies = 8, maxPlies = 400, from = 0;
    unsigned seed = 1;
    double baseMs = 10000, incMs = 100;
    double elo0 = 0, elo1 = 5;
    bool sprt = false;
    std::string openings, pgnFile, timesFile;
};

// Keeps the first plies of each line as notation; playSan checks later whether they are legal.
// Lines that agree in those plies are kept once, and lines with fewer plies are kept as they are.
// A file that cannot be opened gives an empty list, which main reports.
std::vector<std::vector<std::string>> readOpenings(const std::string &path, int plies)
{
    std::vector<std::vector<std::string>> lines;
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return lines;
    char buf[4096];
    std::map<std::string, bool> seen;
    while (std::fgets(buf, sizeof buf, f)) {
        std::string s(buf);
        if (s.empty() || s[0] == '#')
            continue;
        size_t bar = s.find('|');
        // Without a bar the whole line is taken as moves.
        std::string moves = bar == std::string::npos ? s : s.substr(bar + 1);
        std::vector<std::string> line;
        size_t p = 0;
        while (int(line.size()) < plies) {
            while (p < moves.size() && std::isspace((unsigned char)moves[p])) p++;
            if (p >= moves.size())
                break;
            size_t q = p;
            while (q < moves.size() && !std::isspace((unsigned char)moves[q])) q++;
            std::string tok = moves.substr(p, q - p);
            p = q;
            // Move numbers ("1.", "12...") are skipped.
            if (std::isdigit((unsigned char)tok[0]) && tok.find('.') != std::string::npos) {
                // Keeps what follows the last dot: "1.e4" gives "e4", while "1." gives nothing and
                // is passed over without counting as a ply.
                tok = tok.substr(tok.find_last_of('.') + 1);
                if (tok.empty())
                    continue;
            }
            line.push_back(tok);
        }
        if (line.empty())
            continue;
        std::string key;
        for (auto &t : line) key += t + " ";
        if (seen[key])
            continue;
        seen[key] = true;
        lines.push_back(line);
    }
    std::fclose(f);
    return lines;
}

// white is the index of the engine that had White, so the names follow the colours of this game
// and not the order A, B.
std::string pgnOf(const Settings &st, int game, int white, const Board &b, const std::string &result,
                  const std::string &why, size_t bookPlies)
{
    std::string s;
    s += "[Event \"engine_match\"]\n[Round \"" + std::to_string(game + 1) + "\"]\n";
    s += "[White \"" + st.spec[white].name + "\"]\n[Black \"" + st.spec[1 - white].name + "\"]\n";
    s += "[Result \"" + result + "\"]\n[Termination \"" + why + "\"]\n";
    s += "[PlyCount \"" + std::to_string(b.san.size()) + "\"]\n[Opening \"" + std::to_string(bookPlies) +
         " plies\"]\n\n";
    std::string line;
    for (size_t i = 0; i < b.san.size(); i++) {
        // White's moves carry the number, as at i = 4, which gives "3. ". Number and move form one
        // token, so a line break cannot part them.
        std::string tok = (i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " : "") + b.san[i];
        if (line.size() + tok.size() > 78) {
            s += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + tok;
    }
    s += line + (line.empty() ? "" : " ") + result + "\n\n";
    return s;
}

// Plays one game to its end and returns it with its score, PGN text and move times. eng[0] is A
// and eng[1] is B. An engine that gives no answer is restarted here, so the worker can go on to
// the next game with the same pair.
GameResult playGame(const Settings &st, int game, const std::vector<std::string> &opening, Engine *eng[2])
{
    GameResult r;
    r.game = game;
    // Even games give A the white pieces. Together with the worker's game / 2, games 6 and 7 share
    // opening 3 with colours exchanged.
    int white = game % 2; // engine index playing White
    Board b;
    boardStart(b);
    for (const std::string &m : opening)
        if (!playSan(b, m)) {
            std::fprintf(stderr, "opening move %s not legal in game %d\n", m.c_str(), game + 1);
            break;
        }
    size_t bookPlies = b.uci.size();
    for (int e = 0; e < 2; e++) {
        // The exchange with "isready" finishes before the clocks start, so clearing tables costs
        // no thinking time. An engine that fails to answer gets one restart.
        eng[e]->send("ucinewgame");
        if (!eng[e]->ready() && (!eng[e]->start()))
            std::fprintf(stderr, "%s does not answer\n", eng[e]->spec().name.c_str());
    }
    double clock[2] = {st.baseMs, st.baseMs}; // by colour
    std::string result, why;
    for (;;) {
        result = gameOver(b, &why, st.maxPlies);
        if (!result.empty())
            break;
        // An even number of plies means White, as each game begins at the start position. The
        // clocks go by colour and the engines by index: in game 3 White is engine 1, so after four
        // plies the mover is engine 1 on White's clock.
        int colour = int(b.uci.size() % 2);
        int mover = colour == WHITE ? white : 1 - white;
        Engine *e = eng[mover];
        std::string pos = "position startpos";
        if (!b.uci.empty()) {
            pos += " moves";
            for (auto &m : b.uci) pos += " " + m;
        }
        e->send(pos);
        char go[160];
        std::snprintf(go, sizeof go, "go wtime %lld btime %lld winc %lld binc %lld", (long long)clock[WHITE],
                      (long long)clock[BLACK], (long long)st.incMs, (long long)st.incMs);
        // Started before "go" is sent, so the pipe's delay counts as thinking time.
        auto t0 = Clock::now();
        e->send(go);
        std::string line, best;
        bool answered = false;
        // Waits ten seconds past the clock, to tell a late answer from none. Time already spent is
        // subtracted for each line, so a stream of info lines cannot stretch the limit: with 3,000
        // ms on the clock and 1,000 ms gone, 12,000 ms remain.
        while (e->readLine(line, clock[colour] + 10000 - msSince(t0))) {
            if (line.rfind("bestmove", 0) == 0) {
                answered = true;
                // Position 8 is just past "bestmove". In "bestmove e2e4 ponder e7e5" the move
                // spans 9 to 12 and the ponder move is cut off. A missing move gives an empty
                // string, which goes to playUci like any other.
                size_t a = line.find_first_not_of(' ', 8);
                size_t z = line.find(' ', a);
                best = a == std::string::npos ? "" : line.substr(a, z == std::string::npos ? z : z - a);
                break;
            }
        }
        double used = msSince(t0);
        // Recorded before the verdict, so late and unanswered moves enter the statistics too.
        r.times.push_back({game, mover, int(b.uci.size()), clock[colour], used});
        std::string loses = colour == WHITE ? "0-1" : "1-0";
        if (!answered) {
            result = loses;
            why = "no answer";
            r.timeLoss = mover;
            e->start();
            break;
        }
        // Using exactly the remaining time is still allowed. Lateness is judged before legality,
        // so a late illegal move is a loss on time.
        if (used > clock[colour]) {
            result = loses;
            why = "time";
            r.timeLoss = mover;
            break;
        }
        if (!playUci(b, best)) {
            result = loses;
            why = "illegal move " + best;
            break;
        }
        // The increment comes after the move: 10,000 ms less 350 used plus 100 leaves 9,750.
        clock[colour] += st.incMs - used;
    }
    r.result = result;
    r.why = why;
    double whiteScore = result == "1-0" ? 1 : result == "0-1" ? 0 : 0.5;
    // The result is from White's side, so it is mirrored when A had Black.
    r.scoreA = white == 0 ? whiteScore : 1 - whiteScore;
    r.pgn = pgnOf(st, game, white, b, result, why, bookPlies);
    return r;
}

// Log-likelihood ratio of elo1 against elo0 from the trinomial counts,
// by the normal approximation of the mean score.
double sprtLlr(int w, int d, int l, double elo0, double elo1)
{
    int n = w + d + l;
    // Without both a win and a loss the ratio is reported as 0; with all results equal the
    // variance below would be zero and the division fail.
    if (n == 0 || w == 0 || l == 0)
        return 0;
    // For 30 wins, 40 draws and 30 losses the mean is 0.5 and the variance 0.15. Testing Elo 0
    // against 5 sets s0 = 0.5 and s1 of about 0.5072, so the ratio is about -0.017, slightly in
    // favour of elo0.
    double s = (w + 0.5 * d) / n;
    double var = (w * (1 - s) * (1 - s) + d * (0.5 - s) * (0.5 - s) + l * s * s) / n;
    auto score = [](double elo) { return 1 / (1 + std::pow(10, -elo / 400)); };
    double s0 = score(elo0), s1 = score(elo1);
    return n * (s1 - s0) * (2 * s - s0 - s1) / (2 * var);
}

// Takes the nearest element without interpolating, from its own copy of the values, so the
// caller's order survives the sort. For ten values and q = 0.9 the index is 0.9 x 9 + 0.5, cut to
// 8: the ninth smallest.
double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(q * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Fills st over its defaults; options and the two programs may come in any order. On false main
// prints the usage and exits.
bool parseArgs(int argc, char **argv, Settings &st)
{
    std::vector<std::string> pos;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Steps i past the value it returns. A missing value reads as an empty string, so a final
        // "--games" becomes 0 and is refused by the range check below.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--games") st.games = std::atoi(value().c_str());
        else if (a == "--from") st.from = std::atoi(value().c_str());
        else if (a == "--concurrency") st.concurrency = std::atoi(value().c_str());
        else if (a == "--plies") st.plies = std::atoi(value().c_str());
        else if (a == "--max-plies") st.maxPlies = std::atoi(value().c_str());
        else if (a == "--seed") st.seed = unsigned(std::atoi(value().c_str()));
        else if (a == "--openings") st.openings = value();
        else if (a == "--pgn") st.pgnFile = value();
        else if (a == "--times") st.timesFile = value();
        else if (a == "--name-a") st.spec[0].name = value();
        else if (a == "--name-b") st.spec[1].name = value();
        else if (a == "--tc") {
            std::string v = value();
            // "10+0.1" gives 10,000 ms and 100 ms; without a plus the whole text is the base and
            // the increment is 0.
            size_t plus = v.find('+');
            st.baseMs = 1000 * std::atof(v.substr(0, plus).c_str());
            st.incMs = plus == std::string::npos ? 0 : 1000 * std::atof(v.substr(plus + 1).c_str());
        } else if (a == "--sprt") {
            std::string v = value();
            size_t comma = v.find(',');
            if (comma == std::string::npos) return false;
            st.elo0 = std::atof(v.substr(0, comma).c_str());
            st.elo1 = std::atof(v.substr(comma + 1).c_str());
            st.sprt = true;
        } else if (a == "--option-a" || a == "--option-b") {
            std::string v = value();
            // Split at the first '=', so a value may itself contain one.
            size_t eq = v.find('=');
            if (eq == std::string::npos) return false;
            st.spec[a == "--option-a" ? 0 : 1].options.push_back({v.substr(0, eq), v.substr(eq + 1)});
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else {
            pos.push_back(a);
        }
    }
    if (pos.size() != 2 || st.games < 1 || st.concurrency < 1 || st.from < 0 || st.from >= st.games)
        return false;
    for (int e = 0; e < 2; e++) {
        // The engines run in folders of their own: the path must not be relative.
        char *full = realpath(pos[size_t(e)].c_str(), nullptr);
        if (!full) {
            std::fprintf(stderr, "no program %s\n", pos[size_t(e)].c_str());
            return false;
        }
        // realpath allocates the buffer, so the path is copied before the buffer is freed.
        st.spec[e].path = full;
        std::free(full);
        if (st.spec[e].name.empty()) {
            // The name comes from the path as typed, so a symbolic link keeps its own name.
            // Without a slash the search gives npos, and adding 1 wraps to 0, which takes the
            // whole text.
            std::string p = pos[size_t(e)];
            st.spec[e].name = p.substr(p.find_last_of('/') + 1);
        }
    }
    if (st.spec[0].name == st.spec[1].name) {
        st.spec[0].name += " (A)";
        st.spec[1].name += " (B)";
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Settings st;
    st.openings = MATCH_OPENINGS;
    if (!parseArgs(argc, argv, st)) {
        std::fprintf(stderr,
                     "usage: engine_match A B [--games N] [--concurrency K] [--tc BASE+INC] [--openings FILE]\n"
                     "       [--plies P] [--seed S] [--max-plies M] [--sprt ELO0,ELO1] [--pgn FILE] [--times FILE]\n"
                     "       [--name-a X] [--name-b Y] [--option-a N=V] [--option-b N=V] [--from G]\n");
        return 2;
    }
    // Writing to an engine that has ended would otherwise kill the whole match; with the signal
    // ignored, write fails and send returns.
    std::signal(SIGPIPE, SIG_IGN);
    initAttackTables();
    initPieceSquare();
    initMaterial();
    auto openings = readOpenings(st.openings, st.plies);
    if (openings.empty()) {
        std::fprintf(stderr, "no openings in %s\n", st.openings.c_str());
        return 2;
    }
    std::mt19937 rng(st.seed);
    // --from depends on this order: the same seed, opening file and number of plies must give the
    // same list for the game numbers to mean the same games.
    std::shuffle(openings.begin(), openings.end(), rng);
    std::printf("%s against %s: %d games at %.1f s + %.2f s, %d at once, %zu openings of %d plies\n",
                st.spec[0].name.c_str(), st.spec[1].name.c_str(), st.games, st.baseMs / 1000, st.incMs / 1000,
                st.concurrency, openings.size(), st.plies);
    if (st.from)
        std::printf("games %d to %d only\n", st.from + 1, st.games);
    std::fflush(stdout);

    // The workers share this counter, and its atomic increment hands each game number to just one
    // of them.
    std::atomic<int> next{st.from};
    // Guards the counts, the results, the PGN file and the progress lines.
    std::mutex out;
    std::vector<GameResult> results;
    int w = 0, d = 0, l = 0;
    FILE *pgn = st.pgnFile.empty() ? nullptr : std::fopen(st.pgnFile.c_str(), "w");
    // Each thread keeps one pair of engines for all its games, so four threads run eight engine
    // processes. If a pair does not start, its thread leaves and the others play the games.
    auto worker = [&]() {
        Engine a(st.spec[0]), b(st.spec[1]);
        if (!a.start() || !b.start()) {
            std::lock_guard<std::mutex> g(out);
            std::fprintf(stderr, "an engine does not start\n");
            return;
        }
        Engine *eng[2] = {&a, &b};
        for (int game; (game = next++) < st.games;) {
            // The game runs outside the lock; only its report is serialised. Games can therefore
            // finish, and be listed, out of order.
            GameResult r = playGame(st, game, openings[size_t(game / 2) % openings.size()], eng);
            std::lock_guard<std::mutex> g(out);
            if (r.scoreA == 1) w++;
            else if (r.scoreA == 0) l++;
            else d++;
            int n = w + d + l;
            double score = (w + 0.5 * d) / n;
            std::printf("game %3d: %-7s %-14s | %s %d-%d-%d, %.1f%%", game + 1, r.result.c_str(), r.why.c_str(),
                        st.spec[0].name.c_str(), w, d, l, 100 * score);
            if (st.sprt)
                std::printf(", LLR %.2f", sprtLlr(w, d, l, st.elo0, st.elo1));
            std::printf("\n");
            std::fflush(stdout);
            if (pgn) {
                std::fputs(r.pgn.c_str(), pgn);
                std::fflush(pgn);
            }
            results.push_back(std::move(r));
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < st.concurrency; i++)
        threads.emplace_back(worker);
    for (auto &t : threads)
        t.join();
    if (pgn)
        std::fclose(pgn);

    int n = w + d + l;
    // No finished game means that no pair of engines could start; leaving here also avoids
    // dividing by zero.
    if (n == 0)
        return 1;
    double score = (w + 0.5 * d) / n;
    // The score's standard error from the game results, and the Elo difference it means.
    double var = (w * (1 - score) * (1 - score) + d * (0.5 - score) * (0.5 - score) + l * score * score) / n;
    // For 30 wins, 40 draws and 30 losses the variance of 0.15 gives about 0.039, printed as +-
    // 7.6%: the 196 below is 1.96 standard errors in per cent.
    double se = std::sqrt(var / n);
    auto elo = [](double s) {
        // A score of 0 or 1 would mean an infinite difference; the limits hold it to about 2,400
        // Elo either way.
        s = std::min(std::max(s, 1e-6), 1 - 1e-6);
        return -400 * std::log10(1 / s - 1);
    };
    std::printf("\n%s against %s: +%d =%d -%d, score %.1f%% +- %.1f%% (95%%), Elo %.1f [%.1f, %.1f]\n",
                st.spec[0].name.c_str(), st.spec[1].name.c_str(), w, d, l, 100 * score, 196 * se, elo(score),
                elo(score - 1.96 * se), elo(score + 1.96 * se));
    if (st.sprt) {
        // The bounds are about -2.94 and 2.94. They are applied once, after the match: crossing
        // one does not stop the games early.
        double a = std::log(0.05 / 0.95), b = std::log(0.95 / 0.05);
        double llr = sprtLlr(w, d, l, st.elo0, st.elo1);
        std::printf("SPRT elo0 %.1f elo1 %.1f, alpha = beta = 0.05: LLR %.2f in [%.2f, %.2f]: %s\n", st.elo0, st.elo1,
                    llr, a, b, llr >= b ? "H1 accepted" : llr <= a ? "H0 accepted" : "no decision");
    }
    std::map<std::string, int> why;
    // Reasons are counted by their full text, so illegal moves are listed separately for each
    // move.
    for (auto &r : results) why[r.why]++;
    std::printf("ends:");
    for (auto &p : why) std::printf(" %s %d", p.first.c_str(), p.second);
    std::printf("\n");

    FILE *times = st.timesFile.empty() ? nullptr : std::fopen(st.timesFile.c_str(), "w");
    if (times) std::fprintf(times, "game\tengine\tply\tclock_ms\tused_ms\n");
    for (int e = 0; e < 2; e++) {
        std::vector<double> share;
        int losses = 0, over = 0;
        double maxShare = 0;
        // One pass per engine, so the file lists all of A's moves before B's, with the games in
        // the order they finished.
        for (auto &r : results) {
            if (r.timeLoss == e) losses++;
            for (auto &t : r.times) {
                if (t.engine != e) continue;
                // The share of the time left and not of the base time: 350 ms from a clock of
                // 10,000 is 3.5%. A move over the clock gives more than 100%.
                double s = t.used / t.before;
                share.push_back(s);
                maxShare = std::max(maxShare, s);
                if (t.used > t.before) over++;
                if (times)
                    std::fprintf(times, "%d\t%s\t%d\t%.0f\t%.1f\n", t.game + 1, st.spec[e].name.c_str(), t.ply,
                                 t.before, t.used);
            }
        }
        double mean = 0;
        for (double s : share) mean += s;
        mean = share.empty() ? 0 : mean / double(share.size());
        std::printf("%s clock use per move: %zu moves, mean %.1f%%, median %.1f%%, 90th %.1f%%, max %.1f%% of the "
                    "clock; %d over the clock, %d games lost on time\n",
                    st.spec[e].name.c_str(), share.size(), 100 * mean, 100 * percentile(share, 0.5),
                    100 * percentile(share, 0.9), 100 * maxShare, over, losses);
    }
    if (times) std::fclose(times);
    return 0;
}
