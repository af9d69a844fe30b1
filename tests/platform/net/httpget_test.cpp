// The HTTP client against tests/tools/stub_http.py.
#include "platform/net/httpget.h"

#include "tests/tools/stubhttp.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Builds the application on the first call and keeps it for the rest of the process.
// QCoreApplication holds on to argc and argv, so both are static and outlive this function.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "platform_net_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

bool Contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

}  // namespace

TEST(HttpGet, SendsTheExactRequestLineAndContentType) {
    StubHttp stub({{"/lobby/queryusr.php", "200:row1#row2"}});
    const std::string base = "http://127.0.0.1:" + std::to_string(stub.Port) + "/lobby";
    // Blanks around the address and a missing final "/" do not matter.
    for (const std::string& configured : {base + "/", "  " + base + " \t", base}) {
        THttpClient client;
        client.BaseAddress = configured;
        const THttpReply r = client.Get("queryusr.php?name=a+b&x=%27");
        EXPECT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Status, 200);
        EXPECT_EQ(r.Body, "row1#row2");
    }
    // The three clients share one stub, so its log holds one line for each way of writing the
    // address; a doubled or lost slash would show in the path.
    const auto lines = stub.RequestLines();
    ASSERT_EQ(lines.size(), 3u);
    // The query goes out as given: %27 must not be encoded a second time into %2527.
    for (const auto& line : lines)
        EXPECT_EQ(line, "GET /lobby/queryusr.php?name=a+b&x=%27 HTTP/1.1");
    EXPECT_TRUE(Contains(stub.Requests(), "\nContent-Type: application/x-www-form-urlencoded\n"));
}

TEST(HttpGet, Outcomes) {
    StubHttp stub({{"/old", "redirect:/new"},
                   {"/new", "200:moved"},
                   {"/fail", "500:oops"},
                   {"/loop", "redirect:/loop"},
                   {"/file", "redirect:file:///etc/passwd"},
                   {"/ok", "200:"}});
    struct Case {
        const char* path;
        bool ok;
        long status;
        const char* body;
        std::size_t requests;  // that reached the stub
    } cases[] = {
        {"old", true, 200, "moved", 2},   // the redirect is followed
        {"fail", false, 500, "oops", 1},  // 500 is a failure
        {"missing", false, 404, "not found", 1},
        {"loop", false, 302, "", 6},  // at most 5 redirects
        {"file", false, 302, "", 1},  // only http and https
        {"ok", true, 200, "", 1},
    };
    THttpClient client;
    client.BaseAddress = stub.BaseAddress();
    // The stub's log is never reset, so the counts add up over the cases: 2 after "old", 3 after
    // "fail", 4 after "missing", 10 after "loop", 11 after "file", 12 after "ok".
    std::size_t seen = 0;
    for (const Case& c : cases) {
        const THttpReply r = client.Get(c.path);
        EXPECT_EQ(r.Ok, c.ok) << c.path << ": " << r.Error;
        EXPECT_EQ(r.Status, c.status) << c.path;
        EXPECT_EQ(r.Body, c.body) << c.path;
        // An error text is present exactly when the call failed, including the cases where a
        // server did answer.
        EXPECT_EQ(r.Ok, r.Error.empty()) << c.path;
        seen += c.requests;
        // For "loop" the six requests are the first one plus five followed redirects; the sixth
        // 302 is then the result.
        EXPECT_EQ(stub.RequestLines().size(), seen) << c.path;
    }
}

TEST(HttpGet, RefusedConnectionFails) {
    std::string base;
    {
        // The stub lives only long enough to hand out an address; it is gone before the request is
        // made.
        StubHttp stub({});
        base = stub.BaseAddress();
    }
    THttpClient client;
    client.BaseAddress = base;
    const THttpReply r = client.Get("x.php");
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.NotSetUp);
    // Status 0 means that no HTTP answer arrived. NotSetUp stays false because an address was
    // configured, which tells this case from an empty one.
    EXPECT_EQ(r.Status, 0);
    EXPECT_FALSE(r.Error.empty());
}

TEST(HttpGet, EmptyBaseAddressSendsNothing) {
    StubHttp stub({{"/x.php", "200:ok"}});
    for (const char* base : {"", "   "}) {
        THttpClient client;
        client.BaseAddress = base;
        EXPECT_FALSE(client.IsSetUp());
        // Both the blocking call and the one that processes events must stop before any network
        // use.
        for (const THttpReply& r : {client.Get("x.php"), client.GetProcessingEvents("x.php")}) {
            EXPECT_TRUE(r.NotSetUp);
            EXPECT_FALSE(r.Ok);
        }
    }
    EXPECT_TRUE(stub.RequestLines().empty());
}

TEST(HttpGet, ReplyIsCutAtTheCap) {
    StubHttp stub({{"/big", "bytes:5242880"}});
    THttpClient client;
    client.BaseAddress = stub.BaseAddress();
    // The stub offers 5 MiB. The call fails, yet the body keeps the part up to exactly
    // HttpReplyCap bytes.
    const THttpReply r = client.Get("big");
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Truncated);
    EXPECT_EQ(r.Body.size(), HttpReplyCap);
    // A caller that does not read the reply gets no cap.
    client.ReadReply = false;
    const THttpReply dropped = client.Get("big");
    EXPECT_TRUE(dropped.Ok) << dropped.Error;
    EXPECT_TRUE(dropped.Body.empty());
}

TEST(HttpGet, StallFailsWithinTheTimeoutWhileTheGuiThreadRuns) {
    // The timer below needs an application object on this thread, so this comes before it is
    // started.
    App();
    StubHttp stub({{"/stall", "stall"}});
    THttpClient client;
    client.BaseAddress = stub.BaseAddress();
    int ticks = 0;
    QTimer timer;
    // The ticks are delivered on this same thread, so the count rises only if GetProcessingEvents
    // runs the event loop while it waits.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(100);
    const auto start = std::chrono::steady_clock::now();
    const THttpReply r = client.GetProcessingEvents("stall");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(r.Ok);
    // With a timeout of 10 s the call must end between 9.9 s and 11 s: neither giving up early nor
    // hanging on.
    EXPECT_LT(elapsed, std::chrono::milliseconds(client.TimeoutMs + 1000));
    EXPECT_GE(elapsed, std::chrono::milliseconds(client.TimeoutMs - 100));
    EXPECT_GT(ticks, 50);  // the timer kept ticking during the 10 s

    // A worker's blocking call gives up the same way.
    client.TimeoutMs = 500;
    const auto start2 = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Get("stall").Ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start2, std::chrono::milliseconds(1500));
}

TEST(HttpGet, HostOfAddress) {
    struct Case {
        const char* address;
        const char* host;
    } cases[] = {
        {"http://127.0.0.1:8080/report/", "127.0.0.1"},
        {" https://reports.example.org/x ", "reports.example.org"},
        {"http://Example.ORG", "Example.ORG"},
        {"reports.example.org/report/", "reports.example.org"},
        {" 127.0.0.1:8080 ", "127.0.0.1"},
        {"not an address", ""},
        {"", ""},
    };
    // Blanks, scheme, port and path are dropped and the case of letters is kept. An address
    // without a scheme still gives its host, while text that is no address gives an empty string.
    for (const Case& c : cases) EXPECT_EQ(HostOfAddress(c.address), c.host) << c.address;
}
