/*
 * Pings an IPv4 host by turning its text into an address, passing one echo to a sender and keeping
 * the outcome. Resolving happens on demand: the text is tried as a dotted address first and given
 * to the resolver second, and a success is reused until SetHost gets a different text. The object
 * owns both sender and resolver, and neither is null once construction succeeds. A failed lookup
 * or echo is not thrown but shows in LastError_ and the callbacks.
 */
#include "platform/net/icmp.h"

#include "platform/net/icmppacket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

class GetAddrInfoResolver : public THostResolver {
public:
    bool Lookup(const std::string& name, std::uint32_t& address, std::string& officialName,
                int& error) override {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_RAW;
        // Without this flag ai_canonname stays null and the official name would always be the name
        // asked for.
        hints.ai_flags = AI_CANONNAME;
        addrinfo* list = nullptr;
        const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &list);
        if (rc != 0 || !list) {
            // Only "try again" and "no such name" get codes of their own; any other failure, even
            // success with an empty list, becomes 11003.
            error = rc == EAI_AGAIN                          ? 11002
                    : (rc == EAI_NONAME || rc == EAI_NODATA) ? 11001
                                                             : 11003;
            if (list) freeaddrinfo(list);
            return false;
        }
        address = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
        officialName = list->ai_canonname ? list->ai_canonname : name;
        freeaddrinfo(list);
        return true;
    }
};

}  // namespace

std::unique_ptr<THostResolver> SystemResolver() {
    return std::make_unique<GetAddrInfoResolver>();
}

TICMP::TICMP() {
    // The order is the preference: the loop stops at the first sender that opens, so the ping
    // program is used only when neither socket can be had.
    for (const TPingMethod m : {TPingMethod::Datagram, TPingMethod::Raw, TPingMethod::Child})
        if ((Sender = OpenPingSender(m))) break;
    if (!Sender) throw TICMPException("Unable to get ping handle");
    Resolver = SystemResolver();
}

TICMP::TICMP(std::unique_ptr<TPingSender> sender, std::unique_ptr<THostResolver> resolver)
    : Sender(std::move(sender)), Resolver(std::move(resolver)) {
    if (!Sender) throw TICMPException("Unable to get ping handle");
    if (!Resolver) Resolver = SystemResolver();
}

TICMP::~TICMP() = default;

std::string TICMP::Method() const {
    return Sender->Method();
}

void TICMP::SetHost(const std::string& host) {
    if (host == Host_) return;
    Host_ = host;
    // Address_, HostName_ and IPText_ keep the old host's values until the next Resolve, so
    // Resolved_ must be checked before they are used.
    Resolved_ = false;
}

void TICMP::Resolve() {
    in_addr dotted{};
    // inet_pton gives network byte order, the same as the resolver, so Address_ needs no
    // conversion on either path.
    Address_ = inet_pton(AF_INET, Host_.c_str(), &dotted) == 1 ? dotted.s_addr : AddressNone;
    if (Address_ == AddressNone) {
        std::uint32_t address = AddressNone;
        std::string official;
        int error = 0;
        // An empty host is refused here with 11001 and never reaches the resolver.
        if (Host_.empty() || !Resolver->Lookup(Host_, address, official, error)) {
            LastError_ = Host_.empty() ? 11001 : error;
            if (OnError) OnError(*this, "Unable to resolve " + Host_);
            // Resolved_ stays false, so the next Ping tries the lookup again.
            return;
        }
        Address_ = address;
        HostName_ = official;
    } else {
        HostName_ = Host_;
    }
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = Address_;
    inet_ntop(AF_INET, &a, text, sizeof text);
    IPText_ = text;
    Resolved_ = true;
}

int TICMP::Ping() {
    LastError_ = 0;
    if (!Resolved_) Resolve();
    if (Address_ == AddressNone) {
        // 11018 replaces the code left by the lookup. OnBeforePing and OnAfterPing do not run on
        // this path, and LastReply_ keeps the previous ping's values.
        LastError_ = icmp::IP_BAD_DESTINATION;
        if (OnError) OnError(*this, "Invalid host address");
        return 0;
    }
    const int size = std::clamp(DataSize, 0, 65500);
    std::vector<std::uint8_t> data(std::size_t(size), ' ');
    static const char kText[] = "Pinging";
    // The text fills the front and spaces the rest: 56 bytes hold "Pinging" and 49 spaces, while a
    // DataSize of 3 sends just "Pin". The terminating zero is not sent.
    std::memcpy(data.data(), kText, std::min<std::size_t>(data.size(), sizeof kText - 1));
    // The payload is already built here, so a DataSize changed in this callback counts from the
    // next ping, whereas TTL, Flags and Timeout still affect this one.
    if (OnBeforePing) OnBeforePing(*this);
    const TPingOutcome outcome = Sender->Echo(Address_, data, TTL, Flags, Timeout);
    LastError_ = int(outcome.Status);
    LastReply_.Address = Address_;
    LastReply_.Status = outcome.Status;
    LastReply_.RoundTripTime = outcome.RoundTripTime;
    // Called last so that the handler sees LastError_ and LastReply_ of this ping.
    if (OnAfterPing) OnAfterPing(*this, outcome.Replies);
    return outcome.Replies;
}

std::string TICMP::StatusText(int code) {
    switch (code) {
        case 0:
            return "No error";
        case 11001:
            return "Buffer too small";
        case 11002:
            return "Destination network unreachable";
        case 11003:
            return "Destination host unreachable";
        case 11004:
            return "Destination protocol unreachable";
        case 11005:
            return "Destination port unreachable";
        case 11006:
            return "No resources";
        case 11007:
            return "Bad option";
        case 11008:
            return "Hardware error";
        case 11009:
            return "Packet too big";
        case 11010:
            return "Request timed out";
        case 11011:
            return "Bad request";
        case 11012:
            return "Bad route";
        case 11013:
            return "TTL expired in transit";
        case 11014:
            return "TTL expired in reassembly";
        case 11015:
            return "Parameter problem";
        case 11016:
            return "Source quench";
        case 11017:
            return "Option too big";
        case 11018:
            return "Bad Destination";
        case 11019:
            return "Address deleted";
        case 11020:
            return "Spec MTU change";
        case 11021:
            return "MTU change";
        case 11050:
            return "General failure";
        case 11255:
            return "Pending";
        default:
            return "ICMP error #" + std::to_string(code);
    }
}

bool IsSafePingTarget(const std::string& text) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) == 1) return true;
    // 253 characters is the longest DNS name in text form. A leading "-" would be read by the ping
    // program as an option.
    if (text.empty() || text.size() > 253 || text[0] == '-') return false;
    // Plain ASCII ranges keep the result independent of the locale; a space, a quote or a
    // non-ASCII byte fails.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.';
    });
}
