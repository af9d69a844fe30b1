// ICMP echo packets: building a request and reading what a raw socket
// receives (an IPv4 header, then the ICMP message). IP status codes are those
// of the ICMP interface the lobby was written against (11003 host
// unreachable, 11010 timed out, ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace icmp {

// IP status codes.
enum : std::uint32_t {
    IP_SUCCESS = 0,
    IP_DEST_NET_UNREACHABLE = 11002,
    IP_DEST_HOST_UNREACHABLE = 11003,
    IP_DEST_PROT_UNREACHABLE = 11004,
    IP_DEST_PORT_UNREACHABLE = 11005,
    IP_NO_RESOURCES = 11006,
    IP_PACKET_TOO_BIG = 11009,
    IP_REQ_TIMED_OUT = 11010,
    IP_BAD_ROUTE = 11012,
    IP_TTL_EXPIRED_TRANSIT = 11013,
    IP_TTL_EXPIRED_REASSEM = 11014,
    IP_PARAM_PROBLEM = 11015,
    IP_SOURCE_QUENCH = 11016,
    IP_BAD_DESTINATION = 11018,
    IP_GENERAL_FAILURE = 11050,
};

// The internet checksum of Data (one's complement sum of 16-bit words).
std::uint16_t Checksum(std::span<const std::uint8_t> data);

// An echo request (type 8) with identifier, sequence number and payload.
std::vector<std::uint8_t> EchoRequest(std::uint16_t id, std::uint16_t seq,
                                      std::span<const std::uint8_t> payload);

// The IP status of an ICMP error message of Type and Code.
std::uint32_t StatusOfError(int type, int code);

enum class RawVerdict {
    Other,  // not an answer to our request: keep waiting
    Reply,  // our echo reply
    Error,  // an error message about our request; Status says which
};

// Reads one packet received on a raw ICMP socket: our echo reply from Target
// (network byte order) or an error quoting our request, matched by id and
// sequence number; anything else (short, malformed, someone else's) is Other.
RawVerdict ReadRawPacket(std::span<const std::uint8_t> packet, std::uint32_t target,
                         std::uint16_t id, std::uint16_t seq, std::uint32_t& status);

}  // namespace icmp
