// The host ping: the real senders on the loopback address where this machine
// allows them, and TICMP's logic through the seam (a silent host, an
// unreachable answer, names that resolve or not, without any name query
// leaving the machine).
#include "platform/net/icmp.h"
#include "platform/net/icmppacket.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace {

// Gives the address in network byte order, as inet_pton stores it. The result of inet_pton is not
// checked, so callers must pass valid dotted text.
std::uint32_t Ip(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// Answers from a table of names; counts the look-ups.
class TableResolver : public THostResolver {
public:
    // The counter belongs to the test, because the resolver itself is handed over to TICMP and out
    // of the test's reach.
    explicit TableResolver(int* lookups) : Lookups(lookups) {}
    bool Lookup(const std::string& name, std::uint32_t& address, std::string& official,
                int& error) override {
        // Counted before the search, so that a failed look-up counts too.
        ++*Lookups;
        static const std::map<std::string, std::pair<const char*, const char*>> table = {
            {"alpha", {"10.1.2.3", "alpha.example"}}, {"beta", {"10.4.5.6", "beta.example"}}};
        const auto it = table.find(name);
        if (it == table.end()) {
            // On failure address and official stay as the caller left them; only the error code is
            // set.
            error = 11001;
            return false;
        }
        address = Ip(it->second.first);
        official = it->second.second;
        return true;
    }
    int* Lookups;
};

// A host that never answers, one that answers "unreachable", or one that
// replies; remembers what it was asked to send.
class FakeSender : public TPingSender {
public:
    enum Kind { Silent, Unreachable, Answers };
    FakeSender(Kind kind, int* calls) : K(kind), Calls(calls) {}
    std::string Method() const override { return "fake"; }
    // The request is recorded before the outcome is chosen, so a test can inspect it for any Kind.
    TPingOutcome Echo(std::uint32_t address, const std::vector<std::uint8_t>& data, int ttl, int,
                      int timeoutMs) override {
        ++*Calls;
        LastAddress = address;
        LastData = data;
        LastTtl = ttl;
        TPingOutcome out;
        switch (K) {
            case Silent:
                // Sleeps for the whole timeout it was given, so the time a test measures shows
                // which value TICMP passed on.
                std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
                out.Status = icmp::IP_REQ_TIMED_OUT;
                break;
            case Unreachable:
                out.Status = icmp::IP_DEST_HOST_UNREACHABLE;
                break;
            case Answers:
                out.Replies = 1;
                out.Status = 0;
                out.RoundTripTime = 3;
                break;
        }
        return out;
    }
    Kind K;
    int* Calls;
    // Static because the sender is moved into TICMP and tests read these through the class name.
    // They are shared by all senders and hold the values of the latest Echo, so read them before
    // another ping.
    static inline std::uint32_t LastAddress = 0;
    static inline std::vector<std::uint8_t> LastData;
    static inline int LastTtl = 0;
};

}  // namespace

TEST(Ping, LoopbackByEachMethod) {
    const struct {
        TPingMethod method;
        const char* name;
    } methods[] = {{TPingMethod::Datagram, "datagram"},
                   {TPingMethod::Raw, "raw"},
                   {TPingMethod::Child, "ping"}};
    int used = 0;
    std::string skipped;
    for (const auto& m : methods) {
        std::string why;
        // A method that this machine does not allow gives no sender and a reason in why; the loop
        // notes it and goes on instead of failing.
        auto sender = OpenPingSender(m.method, &why);
        if (!sender) {
            skipped += std::string(m.name) + ": " + why + "; ";
            continue;
        }
        ++used;
        TICMP ping(std::move(sender));
        EXPECT_EQ(ping.Method(), m.name);
        ping.SetHost("127.0.0.1");
        ping.Timeout = 2000;
        EXPECT_EQ(ping.Ping(), 1) << m.name << ": " << ping.StatusText();
        // For a dotted address the host name is the same text that was set.
        EXPECT_EQ(ping.HostName(), ping.Host());
        EXPECT_EQ(ping.IPText(), "127.0.0.1");
        EXPECT_EQ(ping.LastError(), 0);
        EXPECT_EQ(ping.StatusText(), "No error");
        EXPECT_EQ(ping.LastReply().Status, 0u);
        EXPECT_LT(ping.LastReply().RoundTripTime, 1000u);
        std::cout << "[ pinged 127.0.0.1 through " << m.name << " ]\n";
    }
    if (!skipped.empty()) std::cout << "[ not available: " << skipped << "]\n";
    // Skipping leaves the test here, so the default TICMP below is tried only where at least one
    // method opened.
    if (used == 0) GTEST_SKIP() << "no way of pinging here: " << skipped;

    TICMP chosen;  // the first method that works
    std::cout << "[ TICMP chose " << chosen.Method() << " ]\n";
    chosen.SetHost("127.0.0.1");
    EXPECT_EQ(chosen.Ping(), 1) << chosen.StatusText();
}

TEST(Ping, SameHostKeepsTheResolution) {
    int lookups = 0, sends = 0;
    // Both fakes are owned by ping from here on; the test follows them through the two counters.
    TICMP ping(std::make_unique<FakeSender>(FakeSender::Answers, &sends),
               std::make_unique<TableResolver>(&lookups));
    std::vector<int> afterPing;
    int before = 0;
    ping.OnBeforePing = [&](TICMP&) { ++before; };
    ping.OnAfterPing = [&](TICMP&, int replies) { afterPing.push_back(replies); };
    ping.SetHost("alpha");
    EXPECT_EQ(ping.Ping(), 1);
    EXPECT_EQ(ping.HostName(), "alpha.example");
    EXPECT_EQ(ping.IPText(), "10.1.2.3");
    // Setting the same name again must not drop the resolved address: the second ping still leaves
    // lookups at 1.
    ping.SetHost("alpha");
    EXPECT_TRUE(ping.Resolved());
    EXPECT_EQ(ping.Ping(), 1);
    EXPECT_EQ(lookups, 1);
    ping.SetHost("beta");
    // A different name drops the resolution at once, before the next Ping looks up the new one.
    EXPECT_FALSE(ping.Resolved());
    EXPECT_EQ(ping.Ping(), 1);
    EXPECT_EQ(lookups, 2);
    EXPECT_EQ(ping.IPText(), "10.4.5.6");
    EXPECT_EQ(FakeSender::LastAddress, Ip("10.4.5.6"));
    EXPECT_EQ(before, 3);
    // Three pings so far, and each one called OnAfterPing once with its number of replies.
    EXPECT_EQ(afterPing, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ping.LastReply().RoundTripTime, 3u);

    // The request: DataSize bytes of blanks that start with "Pinging"; TTL 64.
    ASSERT_EQ(FakeSender::LastData.size(), 56u);
    // The 7 letters of "Pinging" and 49 blanks make up the 56 bytes of the default DataSize.
    EXPECT_EQ(std::string(FakeSender::LastData.begin(), FakeSender::LastData.end()),
              "Pinging" + std::string(49, ' '));
    EXPECT_EQ(FakeSender::LastTtl, 64);
    // A size shorter than the text cuts it: 4 bytes leave "Ping".
    ping.DataSize = 4;
    ping.Ping();
    EXPECT_EQ(std::string(FakeSender::LastData.begin(), FakeSender::LastData.end()), "Ping");
}

TEST(Ping, UnresolvedHostIsABadDestination) {
    int lookups = 0, sends = 0;
    TICMP ping(std::make_unique<FakeSender>(FakeSender::Answers, &sends),
               std::make_unique<TableResolver>(&lookups));
    std::vector<std::string> errors;
    ping.OnError = [&](TICMP&, const std::string& message) { errors.push_back(message); };
    ping.SetHost("nohost");
    EXPECT_EQ(ping.Ping(), 0);
    EXPECT_EQ(ping.StatusText(), "Bad Destination");
    // One failed ping reports twice, in this order: first the name that did not resolve, then the
    // address that is therefore invalid.
    EXPECT_EQ(errors,
              (std::vector<std::string>{"Unable to resolve nohost", "Invalid host address"}));
    // The sender would have answered, so 0 sends show that Ping stopped before reaching it.
    EXPECT_EQ(sends, 0);
    EXPECT_FALSE(ping.Resolved());
    EXPECT_EQ(ping.Address(), TICMP::AddressNone);

    // A host that resolved before and then one that does not: the old address
    // is not pinged.
    ping.SetHost("alpha");
    EXPECT_EQ(ping.Ping(), 1);
    ping.SetHost("nohost");
    EXPECT_EQ(ping.Ping(), 0);
    // The one send is the ping of "alpha"; the failed look-up after it must not fall back on
    // 10.1.2.3.
    EXPECT_EQ(sends, 1);
    // Without a handler nothing is called.
    ping.OnError = nullptr;
    EXPECT_EQ(ping.Ping(), 0);
    // The status is 11018, "Bad Destination", and not the 11001 that the resolver returned.
    EXPECT_EQ(ping.LastError(), 11018);
}

TEST(Ping, SilentAndUnreachableHosts) {
    int lookups = 0, sends = 0;
    {
        TICMP ping(std::make_unique<FakeSender>(FakeSender::Silent, &sends),
                   std::make_unique<TableResolver>(&lookups));
        ping.SetHost("10.9.9.9");
        ping.Timeout = 300;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ping.Ping(), 0);
        // The fake waits the 300 ms set above, so staying below 1 s shows that Timeout reached the
        // sender, with room left for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(ping.StatusText(), "Request timed out");
    }
    {
        TICMP ping(std::make_unique<FakeSender>(FakeSender::Unreachable, &sends),
                   std::make_unique<TableResolver>(&lookups));
        // Starts at -1, a value no ping reports, so the 0 expected below proves that the event ran
        // even without a reply.
        int afterReplies = -1;
        ping.OnAfterPing = [&](TICMP&, int replies) { afterReplies = replies; };
        ping.SetHost("10.9.9.9");
        EXPECT_EQ(ping.Ping(), 0);
        EXPECT_EQ(ping.StatusText(), "Destination host unreachable");
        EXPECT_EQ(afterReplies, 0);
    }
    EXPECT_EQ(lookups, 0);  // dotted addresses need no look-up
}

TEST(Ping, StatusTexts) {
    // A code without a text of its own falls back to its number. 11022 checks this directly after
    // the known 11021, so a lookup by range would fail here.
    const std::pair<int, const char*> cases[] = {
        {0, "No error"},
        {11001, "Buffer too small"},
        {11003, "Destination host unreachable"},
        {11010, "Request timed out"},
        {11013, "TTL expired in transit"},
        {11018, "Bad Destination"},
        {11021, "MTU change"},
        {11050, "General failure"},
        {11255, "Pending"},
        {4711, "ICMP error #4711"},
        {11022, "ICMP error #11022"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(TICMP::StatusText(code), text) << code;
}

// The text becomes an argument of the ping program. A leading "-" would be read as an option
// there, while a hyphen inside a name is fine; blanks, line breaks, shell characters and an empty
// text are refused.
TEST(Ping, SafeTargetsForThePingProgram) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true}, {"lobby-host.example.org", true},
        {"Host9", true},     {"-f", false},
        {"-c100", false},    {"a;reboot", false},
        {"a b", false},      {"$(id)", false},
        {"", false},         {"host\nname", false},
    };
    for (const auto& [text, safe] : cases) EXPECT_EQ(IsSafePingTarget(text), safe) << text;
}

namespace {

// An IPv4 header of 20 bytes from Source to Destination carrying ICMP.
std::vector<std::uint8_t> IpHeader(const char* source, const char* destination) {
    std::vector<std::uint8_t> h(20, 0);
    // 0x45 is version 4 with a header length of 5 words of 4 bytes, 20 in all. Byte 8 is the time
    // to live and byte 9 the protocol, where 1 is ICMP. The length and checksum fields stay zero.
    h[0] = 0x45;
    h[8] = 64;
    h[9] = 1;
    const std::uint32_t s = Ip(source), d = Ip(destination);
    // Source sits at byte 12 and destination at byte 16; Ip already gives network order, so the
    // bytes are copied unchanged.
    std::memcpy(&h[12], &s, 4);
    std::memcpy(&h[16], &d, 4);
    return h;
}

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::uint8_t> Message(int type, int code, std::uint16_t id, std::uint16_t seq) {
    // Takes a request without payload, 8 bytes long, and overwrites type and code. The checksum is
    // not computed again and remains that of the request.
    std::vector<std::uint8_t> m = icmp::EchoRequest(id, seq, {});
    m[0] = std::uint8_t(type);
    m[1] = std::uint8_t(code);
    return m;
}

// An error message from a router about our request to 10.0.0.9.
std::vector<std::uint8_t> ErrorAbout(int type, int code, std::uint16_t id, std::uint16_t seq,
                                     const char* to = "10.0.0.9") {
    // An ICMP error quotes the packet it is about: here the IP header of our request and the 8
    // bytes of its ICMP header, which hold the id and sequence number.
    std::vector<std::uint8_t> quoted =
        Join(IpHeader("10.0.0.1", to), icmp::EchoRequest(id, seq, {}));
    std::vector<std::uint8_t> err(8, 0);
    err[0] = std::uint8_t(type);
    err[1] = std::uint8_t(code);
    // The outer source is the router and not the pinged host, so the request can be recognised
    // only by the quoted part. The whole packet has 20 + 8 + 20 + 8 = 64 bytes.
    return Join(IpHeader("10.0.0.254", "10.0.0.1"), Join(err, quoted));
}

// Keeps the first n bytes. Cutting an error to 40 leaves only 12 bytes of the quoted IP header, so
// neither its destination nor the id can be read.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> v, std::size_t n) {
    v.resize(n);
    return v;
}

}  // namespace

TEST(Ping, RawPacketsAreMatchedToTheRequest) {
    using V = icmp::RawVerdict;
    const std::uint32_t target = Ip("10.0.0.9");
    const struct {
        const char* what;
        std::vector<std::uint8_t> packet;
        V verdict;
        std::uint32_t status;
    } cases[] = {
        {"our reply", Join(IpHeader("10.0.0.9", "10.0.0.1"), Message(0, 0, 7, 3)), V::Reply, 0},
        {"another id", Join(IpHeader("10.0.0.9", "10.0.0.1"), Message(0, 0, 8, 3)), V::Other, 0},
        {"another seq", Join(IpHeader("10.0.0.9", "10.0.0.1"), Message(0, 0, 7, 4)), V::Other, 0},
        {"another host", Join(IpHeader("10.0.0.8", "10.0.0.1"), Message(0, 0, 7, 3)), V::Other, 0},
        {"our own request", Join(IpHeader("10.0.0.1", "10.0.0.9"), Message(8, 0, 7, 3)), V::Other,
         0},
        {"host unreachable", ErrorAbout(3, 1, 7, 3), V::Error, 11003},
        {"net unreachable", ErrorAbout(3, 0, 7, 3), V::Error, 11002},
        {"port unreachable", ErrorAbout(3, 3, 7, 3), V::Error, 11005},
        {"ttl expired", ErrorAbout(11, 0, 7, 3), V::Error, 11013},
        {"someone else's error", ErrorAbout(3, 1, 9, 3), V::Other, 0},
        {"error about another host", ErrorAbout(3, 1, 7, 3, "10.0.0.7"), V::Other, 0},
        {"cut error", Cut(ErrorAbout(3, 1, 7, 3), 40), V::Other, 0},
        {"no IP header", Message(0, 0, 7, 3), V::Other, 0},
        {"empty", {}, V::Other, 0},
    };
    for (const auto& c : cases) {
        // 99 is none of the expected values, so a Reply or Error that leaves status unset is
        // caught. For Other the value is not checked.
        std::uint32_t status = 99;
        EXPECT_EQ(icmp::ReadRawPacket(c.packet, target, 7, 3, status), c.verdict) << c.what;
        if (c.verdict != V::Other) {
            EXPECT_EQ(status, c.status) << c.what;
        }
    }
}

TEST(Ping, EchoRequestChecksum) {
    const std::uint8_t payload[] = {'P', 'i', 'n', 'g'};
    const auto p = icmp::EchoRequest(0x1234, 1, payload);
    // 8 bytes of ICMP header and the 4 of the payload; the first byte, 8, is the type of an echo
    // request.
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(p[0], 8);
    EXPECT_EQ(icmp::Checksum(p), 0);  // a packet with its checksum sums to zero
}
