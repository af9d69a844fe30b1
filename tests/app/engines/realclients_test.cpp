// Real UCI programs through the manager: our three engines from the program
// folder the build lays out, and Debian's stockfish when it is installed.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/engines/chessengine.h"
#include "app/engines/enginesearch.h"
#include "enginetestkit.h"

namespace fs = std::filesystem;

namespace {

struct Client {
    const char* folder;
    std::string program;  // the real program
    const char* idName;
};

std::vector<Client> Clients() {
    const std::string built = std::string(REDUDE_PROGRAM_DIR) + "/Engines/";
    return {
        {"BrannicSloam", built + "BrannicSloam/BrannicSloam", "Brannic Sloam 20080620"},
        {"sloam065e35", built + "sloam065e35/sloam065e35", "Brannic Sloam 0.065e35"},
        {"sloam065e37", built + "sloam065e37/sloam065e37", "Brannic Sloam 0.065e37"},
        {"stockfish", "/usr/games/stockfish", "Stockfish 15.1"},
    };
}

// Engines/<folder>/ gets links to the program and the files beside it (the
// books), so the engines write their own files into the test's folder.
bool LinkClient(const TempProgramFolder& pf, const Client& c) {
    if (!fs::exists(c.program)) return false;
    const fs::path into = fs::path(pf.EnginesDir()) / c.folder;
    fs::create_directories(into);
    const fs::path program(c.program);
    if (program.parent_path().filename() == c.folder) {
        for (const auto& f : fs::directory_iterator(program.parent_path()))
            if (f.is_regular_file()) fs::create_symlink(f.path(), into / f.path().filename());
    } else {
        fs::create_symlink(program, into / program.filename());
    }
    return true;
}

// Plays Plies moves of the engine against itself through "position fen" and
// "go depth", checking that each best move is accepted.
void SelfPlay(FakeHost& host, TChessEngine& e, int plies, const std::string& name) {
    e.OnBestMove = EngineBestMove;
    e.OnMessage = EngineMessage;
    host.players[0] = {true, e.Index};
    host.players[1] = {true, e.Index};
    for (int ply = 0; ply < plies; ++ply) {
        if (!e.IsRunning()) {
            ASSERT_TRUE(e.Restart()) << name;
        }
        const int before = host.finishCalls;
        e.SendPositionFEN(host.FEN());
        e.Go();
        ASSERT_TRUE(WaitUntil([&] { return !e.Thinking; }, 30000)) << name << " ply " << ply;
        ASSERT_EQ(host.finishCalls, before + 1)
            << name << " ply " << ply << ": " << e.BestMove << " in " << host.FEN();
        ASSERT_FALSE(host.finishFailed) << name;
        ASSERT_EQ(e.RejectCount, 0) << name;
        ASSERT_TRUE(host.messages.empty()) << name << ": " << host.messages[0];
    }
}

TEST(RealClients, RegisterAndPlayTwentyPliesAgainstThemselves) {
    TempProgramFolder pf;
    std::vector<Client> present;
    for (const Client& c : Clients()) {
        if (LinkClient(pf, c))
            present.push_back(c);
        else
            std::cout << "skipped " << c.folder << ": " << c.program
                      << " is missing (scripts/setup.sh installs stockfish)\n";
    }
    ASSERT_GE(present.size(), 3u) << "the build's own engines are missing";
    FakeHost host;
    SearchEngines("Engines\\");
    for (int i = 0; i < static_cast<int>(EngineFiles.size()); ++i) RegisterEngine(i);
    EngineFiles.clear();
    ASSERT_EQ(Engines.size(), present.size());
    for (std::size_t i = 0; i < present.size(); ++i) {
        // Folders are walked in bytewise order: "BrannicSloam" < "sloam..." < "stockfish".
        EXPECT_EQ(Engines[i]->EngineName, present[i].idName);
        EXPECT_FALSE(Engines[i]->IsRunning());
    }
    for (std::size_t i = 0; i < present.size(); ++i) {
        host.SetFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        SelfPlay(host, *Engines[i], 20, present[i].folder);
    }
    FreeEngines();
    EXPECT_TRUE(ChildProcesses().empty()) << "an engine outlived FreeEngines";
}

TEST(RealClients, StockfishPlaysASetUpPositionWithPartialCastlingRights) {
    TempProgramFolder pf;
    const Client sf = Clients().back();
    if (!LinkClient(pf, sf)) GTEST_SKIP() << "stockfish is not installed (scripts/setup.sh)";
    FakeHost host;
    RegisterEngineFile(pf.EnginesDir() + "/stockfish/stockfish");
    ASSERT_EQ(Engines.size(), 1u);
    // The a1 rook is gone and the h8 rook has moved: the FEN keeps only the
    // rights whose king and rook stand at home unmoved.
    host.SetFEN("r3k1r1/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/4K2R w Kq - 0 1");
    EXPECT_EQ(host.FEN(), "r3k1r1/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/4K2R w Kq - 0 1");
    SelfPlay(host, *Engines[0], 12, "stockfish");
    FreeEngines();
    EXPECT_TRUE(ChildProcesses().empty());
}

}  // namespace
