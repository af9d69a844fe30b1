/*
 * Builds ICMP echo requests and decides whether a packet from a raw socket answers one of them.
 * ReadRawPacket checks each length before it reads the bytes behind it, first for the outer IP
 * header and then, in error messages, for the quoted one. Errors about our request are turned into
 * IP status codes by StatusOfError. The functions keep no state.
 */
#include "platform/net/icmppacket.h"

#include <cstring>

namespace icmp {

namespace {

constexpr int kEchoReply = 0;
constexpr int kUnreachable = 3;
constexpr int kSourceQuench = 4;
constexpr int kEchoRequest = 8;
constexpr int kTimeExceeded = 11;
constexpr int kParameterProblem = 12;

std::uint16_t Be16(const std::uint8_t* p) {
    return std::uint16_t((p[0] << 8) | p[1]);
}

// Length of the IPv4 header at P (0 when it is not one that fits in N bytes).
std::size_t IpHeaderLength(const std::uint8_t* p, std::size_t n) {
    if (n < 20 || (p[0] >> 4) != 4) return 0;
    // The low four bits count 32-bit words: a first byte of 0x45 means 20 bytes, 0x46 means 24
    // with options.
    const std::size_t len = std::size_t(p[0] & 0x0F) * 4;
    return len >= 20 && len <= n ? len : 0;
}

}  // namespace

std::uint16_t Checksum(std::span<const std::uint8_t> data) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < data.size(); i += 2) sum += Be16(&data[i]);
    // An odd last byte counts as the high half of a word padded with zero, so 0x61 adds 0x6100.
    // The carries are then folded in until none is left; 0x1FFFF needs two rounds, giving 0x10000
    // and then 1.
    if (i < data.size()) sum += std::uint32_t(data[i]) << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return std::uint16_t(~sum);
}

std::vector<std::uint8_t> EchoRequest(std::uint16_t id, std::uint16_t seq,
                                      std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> p(8 + payload.size(), 0);
    p[0] = kEchoRequest;
    p[4] = std::uint8_t(id >> 8);
    p[5] = std::uint8_t(id);
    p[6] = std::uint8_t(seq >> 8);
    p[7] = std::uint8_t(seq);
    if (!payload.empty()) std::memcpy(p.data() + 8, payload.data(), payload.size());
    // Bytes 2 and 3 must still be zero here, since the checksum covers its own field.
    const std::uint16_t sum = Checksum(p);
    p[2] = std::uint8_t(sum >> 8);
    p[3] = std::uint8_t(sum);
    return p;
}

std::uint32_t StatusOfError(int type, int code) {
    switch (type) {
        case kUnreachable:
            switch (code) {
                case 0:
                case 6:
                case 9:
                case 11:
                    // These codes concern the whole network, whereas codes without a case, such as
                    // 1, count as an unreachable host.
                    return IP_DEST_NET_UNREACHABLE;
                case 2:
                    return IP_DEST_PROT_UNREACHABLE;
                case 3:
                    return IP_DEST_PORT_UNREACHABLE;
                case 4:
                    return IP_PACKET_TOO_BIG;
                case 5:
                    return IP_BAD_ROUTE;
                default:
                    return IP_DEST_HOST_UNREACHABLE;
            }
        case kTimeExceeded:
            return code == 1 ? IP_TTL_EXPIRED_REASSEM : IP_TTL_EXPIRED_TRANSIT;
        case kParameterProblem:
            return IP_PARAM_PROBLEM;
        case kSourceQuench:
            return IP_SOURCE_QUENCH;
        default:
            return IP_GENERAL_FAILURE;
    }
}

RawVerdict ReadRawPacket(std::span<const std::uint8_t> packet, std::uint32_t target,
                         std::uint16_t id, std::uint16_t seq, std::uint32_t& status) {
    const std::uint8_t* p = packet.data();
    const std::size_t n = packet.size();
    const std::size_t ip = IpHeaderLength(p, n);
    // Requiring 8 bytes after the IP header covers every ICMP field read below and keeps the
    // subtraction for qn from wrapping.
    if (ip == 0 || n < ip + 8 || p[9] != 1 /* ICMP */) return RawVerdict::Other;
    const std::uint8_t* m = p + ip;
    const int type = m[0];
    if (type == kEchoReply) {
        std::uint32_t source;
        // memcpy avoids an unaligned read and keeps network byte order, in which target is given
        // too.
        std::memcpy(&source, p + 12, 4);
        if (source != target || Be16(m + 4) != id || Be16(m + 6) != seq) return RawVerdict::Other;
        status = IP_SUCCESS;
        return RawVerdict::Reply;
    }
    if (type != kUnreachable && type != kTimeExceeded && type != kParameterProblem &&
        type != kSourceQuench)
        return RawVerdict::Other;
    // The error quotes the IP header of our request and its first 8 bytes.
    const std::uint8_t* q = m + 8;
    const std::size_t qn = n - ip - 8;
    const std::size_t qip = IpHeaderLength(q, qn);
    if (qip == 0 || qn < qip + 8 || q[9] != 1) return RawVerdict::Other;
    std::uint32_t destination;
    // The quoted destination is compared, not the sender of the error, because that may be a
    // router on the way.
    std::memcpy(&destination, q + 16, 4);
    const std::uint8_t* e = q + qip;
    if (destination != target || e[0] != kEchoRequest || Be16(e + 4) != id || Be16(e + 6) != seq)
        return RawVerdict::Other;
    status = StatusOfError(type, m[1]);
    return RawVerdict::Error;
}

}  // namespace icmp
