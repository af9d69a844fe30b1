// Host ping: TICMP sends one ICMP echo request to a host and says whether an
// answer came. On Linux it sends through an ICMP datagram socket where
// net.ipv4.ping_group_range allows it, else through a raw socket (root), else
// by running "ping -c 1 -W <s> <address>" as a child process. IPv4 only.
//
// Sending and name resolution stand behind TPingSender and THostResolver, so
// that tests can give a silent host or an unreachable answer. One TICMP
// belongs to one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Raised by TICMP's constructor when no way of pinging works.
class TICMPException : public std::runtime_error {
public:
    explicit TICMPException(const std::string& what) : std::runtime_error(what) {}
};

// What one echo gave: the replies received (0 or 1), the IP status (0, or
// 11010 when nothing came within the time-out, 11003 for an unreachable
// answer, ...) and the round-trip time in milliseconds.
struct TPingOutcome {
    int Replies = 0;
    std::uint32_t Status = 11010;
    std::uint32_t RoundTripTime = 0;
};

// Sends one echo request to an IPv4 address (network byte order).
class TPingSender {
public:
    virtual ~TPingSender() = default;
    virtual std::string Method() const = 0;  // "datagram", "raw", "ping"
    virtual TPingOutcome Echo(std::uint32_t address, const std::vector<std::uint8_t>& data, int ttl,
                              int flags, int timeoutMs) = 0;
};

enum class TPingMethod { Datagram, Raw, Child };

// A sender of that method, or nullptr with the reason in Why when it cannot
// work here (no permission for the socket, no ping program).
std::unique_ptr<TPingSender> OpenPingSender(TPingMethod method, std::string* why = nullptr);

// Looks up a host name (not a dotted address).
class THostResolver {
public:
    virtual ~THostResolver() = default;
    // True with the first IPv4 address (network byte order) and the official
    // name; false with a Winsock-style error code (11001 host not found,
    // 11002 try again, 11003 no recovery).
    virtual bool Lookup(const std::string& name, std::uint32_t& address, std::string& officialName,
                        int& error) = 0;
};

// getaddrinfo, IPv4 only (gethostbyname is not thread-safe).
std::unique_ptr<THostResolver> SystemResolver();

// The first bytes of the last reply; its status and round-trip time.
struct TIcmpEchoReply {
    std::uint32_t Address = 0;
    std::uint32_t Status = 0;
    std::uint32_t RoundTripTime = 0;
};

class TICMP {
public:
    // Takes the first method that works; TICMPException "Unable to get ping
    // handle" when none does.
    TICMP();
    // With a given sender and resolver (the system's when null).
    explicit TICMP(std::unique_ptr<TPingSender> sender,
                   std::unique_ptr<THostResolver> resolver = nullptr);
    ~TICMP();
    TICMP(const TICMP&) = delete;
    TICMP& operator=(const TICMP&) = delete;

    static constexpr std::uint32_t AddressNone = 0xFFFFFFFFu;

    int DataSize = 56;   // bytes of echo data (0..65500)
    int Timeout = 4000;  // milliseconds to wait for the echo
    int TTL = 64;
    int Flags = 0;  // IP option flags; 2 forbids fragmenting
    std::function<void(TICMP&, const std::string&)> OnError;
    std::function<void(TICMP&)> OnBeforePing;
    std::function<void(TICMP&, int)> OnAfterPing;

    const std::string& Host() const { return Host_; }
    // A different text clears the resolution; the same one keeps it.
    void SetHost(const std::string& host);
    const std::string& HostName() const { return HostName_; }
    const std::string& IPText() const { return IPText_; }
    std::uint32_t Address() const { return Address_; }  // network byte order
    int LastError() const { return LastError_; }
    bool Resolved() const { return Resolved_; }
    const TIcmpEchoReply& LastReply() const { return LastReply_; }
    std::string Method() const;

    void Resolve();
    // The number of echo replies received (0 when none).
    int Ping();
    std::string StatusText() const { return StatusText(LastError_); }
    static std::string StatusText(int code);

private:
    std::unique_ptr<TPingSender> Sender;
    std::unique_ptr<THostResolver> Resolver;
    TIcmpEchoReply LastReply_;
    std::string Host_;
    std::string HostName_;
    std::string IPText_;
    std::uint32_t Address_ = AddressNone;
    int LastError_ = 0;
    bool Resolved_ = false;
};

// True for a dotted IPv4 address or a host name of letters, digits, "-" and
// "." that does not start with "-": safe to hand to the ping program.
bool IsSafePingTarget(const std::string& text);
