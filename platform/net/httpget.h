// HTTP GET against a configurable base address (libcurl). The services the
// lobby and the fault report talk to are settings; an empty base address means
// "not set up": nothing is sent and the caller tells the user.
//
// Every request carries "Content-Type: application/x-www-form-urlencoded",
// follows at most 5 redirects (http and https only), gives up after 5 s
// without a connection and after 10 s in all, and keeps at most 1 MiB of the
// reply. A status of 400 or more is a failure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Most bytes of a reply that are kept; a longer reply fails, its start kept.
inline constexpr std::size_t HttpReplyCap = std::size_t(1) << 20;

struct THttpReply {
    bool NotSetUp = false;   // the base address is empty: nothing was sent
    bool Ok = false;         // a complete reply with a status below 400
    long Status = 0;         // the last reply's status; 0 when none came
    std::string Body;        // empty unless ReadReply; at most HttpReplyCap bytes
    bool Truncated = false;  // the reply was longer than HttpReplyCap
    std::string Error;       // why it failed, for the log
};

class THttpClient {
public:
    std::string BaseAddress;  // "http://host/path/"; a missing final "/" is added
    int ConnectTimeoutMs = 5000;
    int TimeoutMs = 10000;
    bool ReadReply = true;  // false: the reply's body is read and dropped

    bool IsSetUp() const;
    // The whole address of a request: base, "/" when missing, path and query,
    // trimmed. Empty when not set up.
    std::string AddressOf(std::string_view pathAndQuery) const;

    // Blocking; for worker threads.
    THttpReply Get(std::string_view pathAndQuery) const;
    // For the GUI thread: runs the request on a worker and keeps handling the
    // thread's events until it ends (like Get on any other thread).
    THttpReply GetProcessingEvents(std::string_view pathAndQuery) const;
};

// The host part of an address ("127.0.0.1" of "http://127.0.0.1:8080/x/",
// "reports.example.org" of "reports.example.org/x", which a request sends by
// http); empty when the address cannot be read.
std::string HostOfAddress(std::string_view address);
