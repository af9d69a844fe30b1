// The TCP layer of network play: line reading (LF ends, a CR before it
// dropped, the 1 MiB cap), the server's one peer at a time with further
// connections closed unread, a stop that wakes a blocked reader, and the
// client's connection events. Every server listens on a free port.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/net/tcpclient.h"
#include "platform/net/tcpserver.h"

namespace {

// Both ends of a local stream: the socket under test and the raw peer.
struct TPair {
    std::shared_ptr<TTcpSocket> Socket;
    int Peer = -1;
    TPair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        Socket = std::make_shared<TTcpSocket>(fds[0]);
        Peer = fds[1];
    }
    ~TPair() {
        if (Peer >= 0) ::close(Peer);
    }
    void Send(const std::string& bytes) const {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // Fails once the reader has refused the line and shut its end.
            const ssize_t n = ::send(Peer, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += std::size_t(n);
        }
    }
    void ClosePeer() {
        ::close(Peer);
        Peer = -1;
    }
};

struct TLineCase {
    const char* What;
    std::string Bytes;
    std::vector<std::string> Lines;  // read in order, then the end
    TReadResult End;
    bool PeerCloses;
};

TEST(TcpLines, ReadingAsOneTable) {
    const std::string full(TcpLineCap, 'x');
    const TLineCase cases[] = {
        {"CR LF and LF both end a line",
         "a\r\nb\nc\r\n",
         {"a", "b", "c"},
         TReadResult::TimedOut,
         false},
        {"only the CR right before LF goes",
         "a\r\r\n\rb\r\n",
         {"a\r", "\rb"},
         TReadResult::TimedOut,
         false},
        {"empty lines", "\r\n\n", {"", ""}, TReadResult::TimedOut, false},
        {"a part line waits for its end", "abc", {}, TReadResult::TimedOut, false},
        {"a part line at the peer's close is dropped", "abc", {}, TReadResult::Closed, true},
        {"NUL and high bytes pass as bytes",
         std::string("a\0b\xff\n", 5),
         {std::string("a\0b\xff", 4)},
         TReadResult::TimedOut,
         false},
        {"exactly the cap", full + "\r\n", {full}, TReadResult::TimedOut, false},
        {"one byte beyond the cap", full + "y\n", {}, TReadResult::TooLong, false},
        {"beyond the cap without a line end", full + "yy", {}, TReadResult::TooLong, false},
    };
    for (const TLineCase& c : cases) {
        SCOPED_TRACE(c.What);
        TPair pair;
        std::thread sender([&] { pair.Send(c.Bytes); });
        std::string line;
        for (const std::string& expected : c.Lines) {
            ASSERT_EQ(pair.Socket->ReadLine(line, 5000), TReadResult::Line);
            EXPECT_EQ(line, expected);
        }
        if (c.PeerCloses) {
            sender.join();
            pair.ClosePeer();
        }
        EXPECT_EQ(pair.Socket->ReadLine(line, c.End == TReadResult::TimedOut ? 50 : 5000), c.End);
        EXPECT_EQ(pair.Socket->Connected(), c.End == TReadResult::TimedOut);
        if (sender.joinable()) sender.join();
    }
}

TEST(TcpLines, ALineSplitOverManyWritesIsOneLine) {
    TPair pair;
    std::thread sender([&] {
        for (const char* part : {"23,", "43", ",0,0", ",5,17\r", "\n"}) {
            pair.Send(part);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::string line;
    EXPECT_EQ(pair.Socket->ReadLine(line, 5000), TReadResult::Line);
    EXPECT_EQ(line, "23,43,0,0,5,17");
    sender.join();
}

TEST(TcpLines, ShutdownWakesABlockedReaderAndWritesGoWithCrLf) {
    TPair pair;
    EXPECT_TRUE(pair.Socket->WriteLine("$12hi"));
    char got[16] = {};
    EXPECT_EQ(::recv(pair.Peer, got, sizeof got, 0), 7);
    EXPECT_EQ(std::string(got), "$12hi\r\n");

    TReadResult result = TReadResult::Line;
    std::thread reader([&] {
        std::string line;
        result = pair.Socket->ReadLine(line, -1);  // no limit
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pair.Socket->Shutdown();
    reader.join();
    EXPECT_EQ(result, TReadResult::Closed);
    EXPECT_FALSE(pair.Socket->WriteLine("late"));
}

// A peer that reads nothing: every write returns at once, and once the
// queue's cap is reached the socket ends the connection and says why.
TEST(TcpLines, APeerThatDoesNotReadIsCutOffOnceTheQueueIsFull) {
    TPair pair;
    constexpr std::size_t Cap = 64 * 1024;
    pair.Socket->SetSendQueueCap(Cap);
    const std::string line(1000, 'x');
    std::size_t written = 0;
    // The kernel's buffers may take some first; far fewer than this fit.
    while (written < 100000 && pair.Socket->WriteLine(line)) ++written;
    EXPECT_LT(written, 100000u);
    EXPECT_GE(written, Cap / (line.size() + 2));
    EXPECT_FALSE(pair.Socket->Connected());
    EXPECT_EQ(pair.Socket->Reason(), TcpReasonNotReading);
    EXPECT_FALSE(pair.Socket->WriteLine("later"));
}

// What is queued goes out in order; Flush waits for it, and a reason given
// to Shutdown is kept (the first one).
TEST(TcpLines, QueuedLinesGoOutInOrderAndFlushWaitsForThem) {
    TPair pair;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        const std::string line = "$12line " + std::to_string(i);
        ASSERT_TRUE(pair.Socket->WriteLine(line));
        expected += line + "\r\n";
    }
    std::string got;
    std::thread reader([&] {
        char buffer[65536];
        while (got.size() < expected.size()) {
            const ssize_t n = ::recv(pair.Peer, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            got.append(buffer, std::size_t(n));
        }
    });
    EXPECT_TRUE(pair.Socket->Flush(5000));
    reader.join();
    EXPECT_EQ(got, expected);
    pair.Socket->Shutdown("first");
    pair.Socket->Shutdown("second");
    EXPECT_EQ(pair.Socket->Reason(), "first");
    EXPECT_FALSE(pair.Socket->Flush(0));
}

// Reads until the peer closes; True when it closed within the time.
bool ClosedByPeer(TTcpSocket& socket, int ms) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        const TReadResult r = socket.ReadLine(line, 50);
        if (r == TReadResult::Closed) return true;
    }
    return false;
}

TEST(TcpServer, ServesOnePeerAndClosesFurtherConnectionsAtOnce) {
    TTcpServer server;
    server.DefaultPort = 0;
    std::atomic<int> connects{0}, disconnects{0};
    std::mutex linesMutex;
    std::vector<std::string> lines;
    server.OnConnect = [&](TTcpSocket&) { ++connects; };
    server.OnDisconnect = [&](TTcpSocket&) { ++disconnects; };
    server.OnExecute = [&](TTcpSocket& s) {
        std::string line;
        if (s.ReadLine(line, 100) == TReadResult::Line) {
            std::lock_guard<std::mutex> lock(linesMutex);
            lines.push_back(line);
        }
    };
    server.Start();
    ASSERT_TRUE(server.Active());
    ASSERT_GT(server.Port(), 0);

    auto first = TTcpSocket::Connect("127.0.0.1", server.Port(), 2000);
    ASSERT_TRUE(first->WriteLine("one"));
    for (int i = 0; i < 500 && !server.FirstConnection(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(server.FirstConnection());

    auto second = TTcpSocket::Connect("127.0.0.1", server.Port(), 2000);
    second->WriteLine("intruder");
    EXPECT_TRUE(ClosedByPeer(*second, 3000));
    EXPECT_TRUE(server.SendToFirst("to the first"));
    std::string line;
    ASSERT_EQ(first->ReadLine(line, 3000), TReadResult::Line);
    EXPECT_EQ(line, "to the first");

    // The opponent leaves: the server takes the next one.
    first->Shutdown();
    for (int i = 0; i < 500 && server.Serving(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(disconnects, 1);
    auto third = TTcpSocket::Connect("127.0.0.1", server.Port(), 2000);
    ASSERT_TRUE(third->WriteLine("three"));
    auto count = [&] {
        std::lock_guard<std::mutex> lock(linesMutex);
        return lines.size();
    };
    for (int i = 0; i < 500 && count() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.Stop();
    EXPECT_FALSE(server.Active());
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(disconnects, 2);
    EXPECT_TRUE(ClosedByPeer(*third, 3000));
    std::lock_guard<std::mutex> lock(linesMutex);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "three"}));
}

// The server's opponent reads nothing while lines are sent to it: sending
// never waits, the server still closes further connections at once, and the
// lines queued before Stop reach a peer that reads.
TEST(TcpServer, AStalledPeerHoldsNeitherTheSenderNorTheServer) {
    TTcpServer server;
    server.DefaultPort = 0;
    server.OnExecute = [](TTcpSocket& s) {
        std::string line;
        s.ReadLine(line, 100);
    };
    server.Start();
    auto stalled = TTcpSocket::Connect("127.0.0.1", server.Port(), 2000);
    for (int i = 0; i < 500 && !server.FirstConnection(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(server.FirstConnection());
    const std::string line(4000, 'y');
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(server.SendToFirst(line));
    // 2 MB on their way: a further connection is still closed at once.
    auto second = TTcpSocket::Connect("127.0.0.1", server.Port(), 2000);
    EXPECT_TRUE(ClosedByPeer(*second, 3000));
    ASSERT_TRUE(server.FirstConnection());
    int sent = 0;
    while (sent < 10000 && server.SendToFirst(line)) ++sent;
    EXPECT_LT(sent, 10000);  // cut off once the queue was full
    EXPECT_EQ(server.FirstConnection(), nullptr);
    for (int i = 0; i < 500 && server.Serving(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // A peer that reads gets what was queued right before Stop.
    auto reading = TTcpSocket::Connect("127.0.0.1", server.Port(), 2000);
    for (int i = 0; i < 500 && !server.FirstConnection(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(server.FirstConnection());
    ASSERT_TRUE(server.SendToFirst("$13"));
    server.Stop();
    std::string got;
    EXPECT_EQ(reading->ReadLine(got, 3000), TReadResult::Line);
    EXPECT_EQ(got, "$13");
}

// A peer that comes back while the last connection's end events still run
// (a lobby call, say) is served once they are done; a second one is closed.
TEST(TcpServer, APeerComingBackDuringTheEndEventsIsServedNext) {
    TTcpServer server;
    server.DefaultPort = 0;
    std::atomic<int> connects{0};
    std::atomic<bool> ending{false};
    std::mutex linesMutex;
    std::vector<std::string> lines;
    server.OnConnect = [&](TTcpSocket&) { ++connects; };
    server.OnDisconnect = [&](TTcpSocket&) {
        ending = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ending = false;
    };
    server.OnExecute = [&](TTcpSocket& s) {
        std::string line;
        if (s.ReadLine(line, 100) == TReadResult::Line) {
            std::lock_guard<std::mutex> lock(linesMutex);
            lines.push_back(line);
        }
    };
    server.Start();
    auto first = TTcpSocket::Connect("127.0.0.1", server.Port(), 2000);
    for (int i = 0; i < 500 && connects < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    first->Shutdown();
    for (int i = 0; i < 500 && !ending; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(ending);
    auto back = TTcpSocket::Connect("127.0.0.1", server.Port(), 2000);
    ASSERT_TRUE(back->WriteLine("back"));
    for (int i = 0; i < 50 && !server.FirstConnection(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto another = TTcpSocket::Connect("127.0.0.1", server.Port(), 2000);
    EXPECT_TRUE(ClosedByPeer(*another, 3000));
    auto count = [&] {
        std::lock_guard<std::mutex> lock(linesMutex);
        return lines.size();
    };
    for (int i = 0; i < 500 && count() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(connects, 2);
    server.Stop();
    std::lock_guard<std::mutex> lock(linesMutex);
    EXPECT_EQ(lines, std::vector<std::string>{"back"});
}

TEST(TcpServer, APortInUseRaisesAndAStoppedServerStartsAgain) {
    TTcpServer a, b;
    a.DefaultPort = 0;
    a.Start();
    b.DefaultPort = a.Port();
    EXPECT_THROW(b.Start(), TNetError);
    EXPECT_FALSE(b.Active());
    const int port = a.Port();
    a.Stop();
    b.Start();  // the port is free again at once
    EXPECT_EQ(b.Port(), port);
}

TEST(TcpServer, StopEndsAConnectionThreadBlockedInItsEvent) {
    TTcpServer server;
    server.DefaultPort = 0;
    std::atomic<bool> reading{false};
    server.OnExecute = [&](TTcpSocket& s) {
        reading = true;
        std::string line;
        s.ReadLine(line, 60000);
    };
    server.Start();
    auto peer = TTcpSocket::Connect("127.0.0.1", server.Port(), 2000);
    for (int i = 0; i < 500 && !reading; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(reading);
    server.Stop();  // returns although the read had a minute left
    EXPECT_TRUE(ClosedByPeer(*peer, 3000));
}

TEST(TcpClient, ConnectFailsWithAReasonAndDisconnectTellsOnce) {
    TTcpClient client;
    client.Host = "127.0.0.1";
    {
        TTcpServer closed;
        closed.DefaultPort = 0;
        closed.Start();
        client.Port = closed.Port();
    }
    try {
        client.Connect();
        ADD_FAILURE() << "connected to a closed port";
    } catch (const TNetError& e) {
        EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(client.Connected());

    TTcpServer server;
    server.DefaultPort = 0;
    server.OnExecute = [](TTcpSocket& s) {
        std::string line;
        if (s.ReadLine(line, 100) == TReadResult::Line && line == "bye") s.Shutdown();
    };
    server.Start();
    int connected = 0, disconnected = 0;
    client.OnConnected = [&] { ++connected; };
    client.OnDisconnected = [&] { ++disconnected; };
    client.Port = server.Port();
    client.Connect();
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(connected, 1);
    for (int i = 0; i < 500 && !server.Serving(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    client.Disconnect();
    client.Disconnect();
    EXPECT_EQ(disconnected, 1);

    // The server ends it: the read that finds it closed tells. (Until the
    // server has seen the last one go, it would refuse this one.)
    for (int i = 0; i < 500 && server.Serving(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    client.Connect();
    ASSERT_TRUE(client.WriteLine("bye"));
    std::string line;
    EXPECT_EQ(client.ReadLine(line, 3000), TReadResult::Closed);
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(disconnected, 2);
    client.Disconnect();
    EXPECT_EQ(disconnected, 2);
    EXPECT_EQ(client.ReadLine(line, 10), TReadResult::Closed);
    EXPECT_FALSE(client.WriteLine("nothing"));
}

}  // namespace
