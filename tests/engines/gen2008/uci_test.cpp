// The command loop through pipes: banner, identification, options, the
// dispatch table, end of input, log files and hash-size refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine_process.h"

// Runs the engine as a child process and compares its output line by line, in the order it
// arrives. Each test starts its own process and first takes the start-up lines off the pipe with
// readBanner, because every later read expects the next unread line. A command that prints nothing
// is checked by sending isready after it: if readyok comes next, the command was silent. What goes
// to the log file is read only after the process has ended.
static const std::string kBrannic = enginePath("BrannicSloam");

// Listed in the order of the uci reply: entry i is expected at lines[2 + i], after the two id
// lines. Other tests count on these positions, such as 12 for Zero Pruning Base and 16 for
// Speculation Level.
static const char *optionNames[21] = {
    "Hash", "Pawn Hash", "Ponder", "Transposition Table", "Null Move Pruning", "Null Move Verification",
    "Null Move Fail High", "Internal Iterative Deepening", "Delta Pruning", "Delta Pruning Solid",
    "Quiescence Check Depth", "Zero Pruning", "Zero Pruning Base", "Zero Pruning Threshold", "Speculation",
    "Speculation Base", "Speculation Level", "Extended Speculation", "Extended Speculation Base",
    "Extended Speculation Level", "King Attacks Aggression Level",
};

// Reads the four start-up lines.
static void readBanner(EngineProcess &e)
{
    std::string l;
    ASSERT_TRUE(e.readLine(l));
    EXPECT_EQ(l, "Brannic Sloam 20080620 by Orrin Vastmer, Westermarch");
    ASSERT_TRUE(e.readLine(l));
    EXPECT_EQ(l, "Use Universal Chess Interface commands");
    ASSERT_TRUE(e.readLine(l));
    EXPECT_TRUE(startsWith(l, "Beta Testers: ")) << l;
    ASSERT_TRUE(e.readLine(l));
    EXPECT_EQ(l, "");
}

// Returns the whole reply, with uciok as its last element. It uses EXPECT, since ASSERT needs a
// function that returns void, so callers check the size before they index.
static std::vector<std::string> uciReply(EngineProcess &e)
{
    e.send("uci");
    std::vector<std::string> lines;
    EXPECT_TRUE(e.readUntil("uciok", &lines));
    return lines;
}

TEST(UciLoop, BannerThenSilence)
{
    EngineProcess e(kBrannic);
    ASSERT_TRUE(e.started());
    readBanner(e);
    EXPECT_TRUE(e.silentFor(300));
}

TEST(UciLoop, UciListsIdsAndTwentyOneOptions)
{
    EngineProcess e(kBrannic);
    readBanner(e);
    std::vector<std::string> lines = uciReply(e);
    // Two id lines, 21 options and uciok make 24. ASSERT stops the test here, as the indexing
    // below would run past a shorter reply.
    ASSERT_EQ(lines.size(), 2u + 21u + 1u);
    EXPECT_EQ(lines[0], "id name Brannic Sloam 20080620");
    EXPECT_EQ(lines[1], "id author Orrin Vastmer, Westermarch");
    for (int i = 0; i < 21; i++)
        EXPECT_TRUE(startsWith(lines[2 + i], std::string("option name ") + optionNames[i] + " type "))
            << lines[2 + i];
    EXPECT_EQ(lines[2], "option name Hash type spin default 32 min 1 max 4096");
    EXPECT_EQ(lines[4], "option name Ponder type check default false");
    EXPECT_EQ(lines.back(), "uciok");
}

TEST(UciLoop, SetOptionShowsInNextUci)
{
    EngineProcess e(kBrannic);
    readBanner(e);
    // The next uci reply gives the current value in its default field, so a stored 7 reads back as
    // "default 7".
    e.send("setoption name Speculation Level value 7");
    e.send("setoption name Hash value 2");         // stored, table kept
    e.send("setoption name hash value 64");        // wrong case: ignored
    e.send("setoption value 9 name Zero Pruning Base"); // wrong order: ignored
    e.send("setoption name Zero Pruning Base  value 9"); // name ends in a blank: ignored
    std::vector<std::string> lines = uciReply(e);
    // Still 24: a setoption line that printed something would add a line to the collected reply.
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[2 + 16], "option name Speculation Level type spin default 7 min 1 max 15");
    // The 2 also shows that the later 64, sent under the lower-case name, was not stored.
    EXPECT_EQ(lines[2], "option name Hash type spin default 2 min 1 max 4096");
    EXPECT_EQ(lines[2 + 12], "option name Zero Pruning Base type spin default 3 min 1 max 10");
}

// Each line, then "isready": the listed reply comes first (none: readyok).
TEST(UciLoop, DispatchTable)
{
    struct Case {
        const char *line;
        const char *reply;
    } cases[] = {
        {"isready", "readyok"},
        {"debug", nullptr},
        {"DEBUG on", nullptr},
        {"ucinewgame", nullptr},
        {"stop", nullptr},
        {"testloop", nullptr},
        {"", "info string Unknown UCI command."},
        {"ponderhit", "info string Unknown UCI command."},
        {"hello", "info string Unknown UCI command."},
        {"UCI", "id name Brannic Sloam 20080620"},
        {"position startpos moves e2e4 e7e5", nullptr},
        {"position startpos moves e2e4 e2e4", "info string Illegal move: e2e4"},
    };
    // One process serves all the cases, so each line meets the state left by those before it.
    EngineProcess e(kBrannic);
    readBanner(e);
    for (const Case &c : cases) {
        e.send(c.line);
        e.send("isready");
        std::string l;
        ASSERT_TRUE(e.readLine(l)) << c.line;
        EXPECT_EQ(l, c.reply ? c.reply : "readyok") << c.line;
        // readyok is still unread when the command had a reply of its own. Left there, it would be
        // taken for the next case's answer. For UCI this also skips the remaining id and option
        // lines.
        if (c.reply) {
            ASSERT_TRUE(e.readUntil("readyok", nullptr)) << c.line;
        }
    }
}

TEST(UciLoop, QuitPrintsNothingAndLogs)
{
    EngineProcess e(kBrannic);
    readBanner(e);
    e.send("isready");
    // More than the bare word quit, yet it must end the engine with exit code 0.
    e.send("quitting now");
    std::string l;
    ASSERT_TRUE(e.readLine(l));
    EXPECT_EQ(l, "readyok");
    EXPECT_EQ(e.waitExit(), 0);
    EXPECT_FALSE(e.readLine(l, 500));
    std::string log = e.fileText("logfile.txt");
    const std::string note = "info string Brannic Sloam is quitting.\n";
    // Keeps the subtraction below from wrapping round when the log is shorter than the note.
    ASSERT_GE(log.size(), note.size());
    EXPECT_EQ(log.substr(log.size() - note.size()), note);
    EXPECT_NE(log.find("isready\n\n"), std::string::npos); // each received line is echoed
}

TEST(UciLoop, EndOfInputActsAsQuit)
{
    EngineProcess e(kBrannic);
    readBanner(e);
    e.send("setoption name Hash value 8");
    // No quit is sent: the closed pipe alone must end the engine, after it has handled the line
    // already sent.
    e.closeInput();
    EXPECT_EQ(e.waitExit(), 0);
    std::string log = e.fileText("logfile.txt");
    EXPECT_NE(log.find("info string Hash is set to value 8"), std::string::npos);
    EXPECT_NE(log.find("info string Brannic Sloam is quitting."), std::string::npos);
    // access gives -1 for a missing file, so both files must exist even though this run does not
    // look at their contents.
    EXPECT_NE(access((e.folder() + "/errfile.txt").c_str(), F_OK), -1);
    EXPECT_NE(access((e.folder() + "/dumpfile.txt").c_str(), F_OK), -1);
}

TEST(UciLoop, HashSizeThatCannotBeHeldIsRefused)
{
    EngineProcess e(kBrannic);
    readBanner(e);
    e.send("setoption name Hash value 99999999");
    std::string l;
    ASSERT_TRUE(e.readLine(l));
    EXPECT_EQ(l, "info string Not enough memory to allocate transposition table.");
    e.send("setoption name Pawn Hash value 40");
    ASSERT_TRUE(e.readLine(l));
    EXPECT_EQ(l, "info string Not enough memory to allocate pawn table.");
    // The engine goes on with the old tables.
    e.send("position startpos");
    // A search after both refusals shows that the engine still plays and answers.
    e.send("go depth 3");
    ASSERT_TRUE(e.readUntil("bestmove", nullptr));
    e.send("isready");
    ASSERT_TRUE(e.readUntil("readyok", nullptr));
}
