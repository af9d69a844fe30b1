// The close question with the scripted answerer, quitting with both sides
// played by the computer, and the shut-down while a thread is blocked sending
// to the main window and an outside engine thinks.
#include <QComboBox>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/net/clientthread.h"
#include "app/engines/chessengine.h"
#include "app/net/nethandover.h"
#include "app/widgets.h"
#include "game/messages.h"
#include "game/state.h"
#include "platform/base/registry.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

std::string SettingsFile() {
    return ReadFile(RegistryFolder() + "/HKEY_CURRENT_USER.ini");
}

struct TCloseRow {
    const char* Name;
    std::deque<TAnswer> Answers;
    // The quit flag right after the first close request.
    bool QuitsAtOnce;
};

const TCloseRow CloseRows[] = {
    {"Yes", {TAnswer::Yes}, true},
    {"TheBoxClosed", {TAnswer::Closed}, true},
    // No goes on; a second request, answered yes, ends the loop.
    {"No", {TAnswer::No, TAnswer::Yes}, false},
};

void PrintTo(const TCloseRow& row, std::ostream* out) {
    *out << row.Name;
}

class CloseQuestionTest : public ShellTest, public ::testing::WithParamInterface<TCloseRow> {};

TEST_P(CloseQuestionTest, Row) {
    const TCloseRow& row = GetParam();
    ASSERT_TRUE(StartUp());
    services.Answers = row.Answers;
    bool quitAtOnce = false, openAfterFirst = false;
    QTimer first, second;
    first.setSingleShot(true);
    second.setSingleShot(true);
    QObject::connect(&first, &QTimer::timeout, [&] {
        window->close();
        quitAtOnce = QuitFlag;
        openAfterFirst = !window->Closed();
    });
    QObject::connect(&second, &QTimer::timeout, [&] { window->close(); });
    first.start(0);
    second.start(300);
    window->GameLoop();

    EXPECT_EQ(quitAtOnce, row.QuitsAtOnce);
    EXPECT_TRUE(openAfterFirst);  // the pass ends before the window closes
    // After No the loop went on and asked again at the second request.
    EXPECT_EQ(services.Questions.size(), row.Answers.size());
    for (const std::string& q : services.Questions) EXPECT_EQ(q, "Quit Quendal?");
    EXPECT_TRUE(window->Closed());
    EXPECT_FALSE(window->GameLoopRunning());
    EXPECT_NE(SettingsFile().find("Version=4.31\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, CloseQuestionTest, ::testing::ValuesIn(CloseRows),
                         [](const ::testing::TestParamInfo<TCloseRow>& info) {
                             return std::string(info.param.Name);
                         });

class ShutdownTest : public ShellTest {};

TEST_F(ShutdownTest, QuittingWithBothSidesComputersLeavesBothHuman) {
    ASSERT_TRUE(StartUp());
    window->cbOptWhitePlayer->setCurrentIndex(1);
    window->cbOptBlackPlayer->setCurrentIndex(1);
    for (game::TPlayerInfo& p : game::Players.Items) p.IsComputer = true;
    window->btNTStart->SetDown(true);
    game::MoveAnimating = true;  // a render delay runs
    // As after "yes": the loop has ended and asks the window to close.
    QuitFlag = true;
    window->close();

    EXPECT_TRUE(window->Closed());
    EXPECT_FALSE(game::Players[0].IsComputer);
    EXPECT_FALSE(game::Players[1].IsComputer);
    EXPECT_FALSE(window->btNTStart->Down());
    EXPECT_FALSE(game::MoveAnimating);
    EXPECT_TRUE(services.Questions.empty());
    const std::string file = SettingsFile();
    EXPECT_NE(file.find("\nPWhite=1\nPBlack=1\n"), std::string::npos) << file;
}

// A reader that reports one line and waits until it has been taken, as the
// network client's reader does.
class TBlockedSender : public TThread {
public:
    std::atomic<bool> Sending{false};

protected:
    void Execute() override {
        Sending = true;
        SendMessage(MainWindowHandle, MsgNetLinePending, 0, 0);
        while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

TEST_F(ShutdownTest, EndsABlockedReaderAndAThinkingEngineWithinTwoSeconds) {
    InstallFake(*folder, "hang/hang", {{"mode", "hang"}, {"name", "Hanger"}});
    ASSERT_TRUE(StartUp());
    ASSERT_EQ(Engines.size(), 1u);
    ASSERT_EQ(StartEngine(0), 0);
    window->EngineSendPositionFEN(0, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    window->EngineGo(0, 5);
    ASSERT_TRUE(window->EngineIsThinking(0));
    ASSERT_FALSE(ChildProcesses().empty());

    int linesTaken = 0;
    window->SetMessageHandler(MsgNetLinePending, [&](WPARAM, LPARAM) { ++linesTaken; });
    auto* reader = new TBlockedSender();
    ClientThread.reset(reader);
    reader->Start();
    while (!reader->Sending) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // inside SendMessage now
    EXPECT_EQ(linesTaken, 0);

    const auto start = std::chrono::steady_clock::now();
    window->close();
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_TRUE(window->Closed());
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_EQ(linesTaken, 1);  // answered while the shut-down waited
    EXPECT_EQ(ClientThread, nullptr);
    EXPECT_TRUE(Engines.empty());
    EXPECT_TRUE(ChildProcesses().empty());
    EXPECT_EQ(GameLock, nullptr);
}

}  // namespace
