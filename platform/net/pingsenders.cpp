// The three ways of sending an echo on Linux: an ICMP datagram socket (needs
// the user's group in net.ipv4.ping_group_range), a raw socket (needs
// CAP_NET_RAW) and the system's ping program.
#include "platform/net/icmp.h"
#include "platform/net/icmppacket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds until the deadline, rounded down: 0.7 ms left gives 0, which the loops take
// as time being up. A negative value must not get out, as poll would then wait without limit.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// The steady clock keeps a change of the system time during an echo out of the result. Fractions
// are dropped, so a reply after 0.8 ms counts as 0.
std::uint32_t MillisecondsSince(Clock::time_point start) {
    return std::uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Gives failures of the local network stack the same codes as ICMP errors, so that a caller need
// not tell the two apart. An errno without a case becomes 11050.
std::uint32_t StatusOfErrno(int e) {
    switch (e) {
        case ENETUNREACH:
            return icmp::IP_DEST_NET_UNREACHABLE;
        case EHOSTUNREACH:
        case EACCES:  // a prohibiting route or the local firewall
        case EPERM:
            return icmp::IP_DEST_HOST_UNREACHABLE;
        case EMSGSIZE:
            return icmp::IP_PACKET_TOO_BIG;
        case ENOBUFS:
        case ENOMEM:
            return icmp::IP_NO_RESOURCES;
        default:
            return icmp::IP_GENERAL_FAILURE;
    }
}

// Sequence numbers unique within the process, so that several pingers never
// take each other's replies.
std::uint16_t NextSequence() {
    static std::atomic<std::uint16_t> seq{0};
    // Atomic because senders on several threads share the counter. It starts at 1 and wraps from
    // 65535 to 0, so a number comes back only after 65536 echoes.
    return ++seq;
}

std::uint16_t Be16(const std::uint8_t* p) {
    return std::uint16_t((p[0] << 8) | p[1]);
}

// Common to both socket senders: the socket's options for one echo.
void SetIpOptions(int fd, int ttl, int flags) {
    setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    // With flag 2 the packet carries "don't fragment", and one too big for the path brings an
    // error instead of being split. Both options are set before each echo because the caller may
    // change them between pings.
    const int pmtu = (flags & 2) ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    setsockopt(fd, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu);
}

sockaddr_in To(std::uint32_t address) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // The address is in network byte order already, so it must not go through htonl.
    to.sin_addr.s_addr = address;
    return to;
}

// Takes over the descriptor and closes it on destruction, so whoever opened it must not close it
// as well.
class SocketSender : public TPingSender {
public:
    explicit SocketSender(int fd) : Fd(fd) {}
    ~SocketSender() override { close(Fd); }

protected:
    int Fd;
};

// The kernel fills in the identifier and delivers replies without the IP
// header; errors arrive on the socket's error queue.
class DatagramSender : public SocketSender {
public:
    using SocketSender::SocketSender;
    std::string Method() const override { return "datagram"; }

    TPingOutcome Echo(std::uint32_t address, const std::vector<std::uint8_t>& data, int ttl,
                      int flags, int timeoutMs) override {
        TPingOutcome out;
        SetIpOptions(Fd, ttl, flags);
        const std::uint16_t seq = NextSequence();
        // The identifier is 0 because the kernel puts in its own; replies are therefore matched by
        // address and sequence number alone.
        const auto packet = icmp::EchoRequest(0, seq, data);
        const sockaddr_in to = To(address);
        const auto start = Clock::now();
        // The deadline is fixed once for the whole echo. A time-out of 0 or less still sends the
        // request but ends the loop before its first poll, giving 11010.
        const auto deadline = start + std::chrono::milliseconds(std::max(timeoutMs, 0));
        if (sendto(Fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to) < 0) {
            // A failure known locally ends the echo without waiting: with no route, ENETUNREACH
            // gives 11002 at once.
            out.Status = StatusOfErrno(errno);
            return out;
        }
        // Holds the largest IPv4 packet, 65535 bytes, so no message is cut short.
        std::vector<std::uint8_t> buf(65536);
        for (;;) {
            pollfd p{Fd, POLLIN, 0};
            const int left = MillisecondsLeft(deadline);
            // The remaining time is worked out anew in each round, so messages that are not ours
            // cannot stretch the wait past the deadline.
            if (left == 0 || poll(&p, 1, left) <= 0) break;
            // poll reports POLLERR without being asked. An entry about another request is taken
            // off the queue by ReadError, and the loop then goes on with the time left.
            if (p.revents & POLLERR) {
                if (ReadError(seq, buf, out.Status)) return out;
                continue;
            }
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = recvfrom(Fd, buf.data(), buf.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromLen);
            // n comes first, so a failed read (-1) or a short one is dropped before stale bytes in
            // buf are looked at. Type 0 is an echo reply, and bytes 6 and 7 hold the sequence
            // number, which tells a late reply to an earlier ping from ours.
            if (n < 8 || from.sin_addr.s_addr != address || buf[0] != 0 || Be16(&buf[6]) != seq)
                continue;
            out.Replies = 1;
            out.Status = icmp::IP_SUCCESS;
            out.RoundTripTime = MillisecondsSince(start);
            return out;
        }
        out.Status = icmp::IP_REQ_TIMED_OUT;
        return out;
    }

private:
    // One entry of the error queue; true when it concerns our request.
    bool ReadError(std::uint16_t seq, std::vector<std::uint8_t>& buf, std::uint32_t& status) {
        char control[512];
        // The queue hands back the request that failed, so its sequence number lies at the same
        // offset as in a reply.
        iovec iov{buf.data(), buf.size()};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(Fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (n < 0) return false;
        if (n >= 8 && Be16(&buf[6]) != seq) return false;  // an earlier request's
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
            sock_extended_err e;
            std::memcpy(&e, CMSG_DATA(c), sizeof e);
            // An ICMP origin carries a type and code: type 3 with code 1 gives 11003. An error
            // raised by this machine has only an errno: EMSGSIZE gives 11009.
            status = e.ee_origin == SO_EE_ORIGIN_ICMP ? icmp::StatusOfError(e.ee_type, e.ee_code)
                                                      : StatusOfErrno(int(e.ee_errno));
            return true;
        }
        return false;
    }
};

// Receives every ICMP message of the machine: ours are told apart by
// identifier, sequence number and address.
class RawSender : public SocketSender {
public:
    using SocketSender::SocketSender;
    std::string Method() const override { return "raw"; }

    TPingOutcome Echo(std::uint32_t address, const std::vector<std::uint8_t>& data, int ttl,
                      int flags, int timeoutMs) override {
        TPingOutcome out;
        SetIpOptions(Fd, ttl, flags);
        // Only the low 16 bits of the process id fit, so processes 1234 and 66770 share an
        // identifier; sequence number and address are compared for that reason too.
        const std::uint16_t id = std::uint16_t(getpid());
        const std::uint16_t seq = NextSequence();
        const auto packet = icmp::EchoRequest(id, seq, data);
        const sockaddr_in to = To(address);
        const auto start = Clock::now();
        const auto deadline = start + std::chrono::milliseconds(std::max(timeoutMs, 0));
        if (sendto(Fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to) < 0) {
            out.Status = StatusOfErrno(errno);
            return out;
        }
        std::vector<std::uint8_t> buf(65536);
        for (;;) {
            pollfd p{Fd, POLLIN, 0};
            const int left = MillisecondsLeft(deadline);
            if (left == 0 || poll(&p, 1, left) <= 0) break;
            const ssize_t n = recv(Fd, buf.data(), buf.size(), MSG_DONTWAIT);
            if (n <= 0) continue;
            std::uint32_t status = 0;
            // Pings of other programs arrive here as well, and on loopback our own request. These
            // are Other, whose break leaves only the switch, so the loop keeps waiting until the
            // deadline.
            switch (icmp::ReadRawPacket({buf.data(), std::size_t(n)}, address, id, seq, status)) {
                case icmp::RawVerdict::Reply:
                    out.Replies = 1;
                    out.Status = icmp::IP_SUCCESS;
                    out.RoundTripTime = MillisecondsSince(start);
                    return out;
                case icmp::RawVerdict::Error:
                    out.Status = status;
                    return out;
                case icmp::RawVerdict::Other:
                    break;
            }
        }
        out.Status = icmp::IP_REQ_TIMED_OUT;
        return out;
    }
};

// Returns the full path of the first executable "ping" in PATH order, or an empty string. The full
// path is needed because posix_spawn, unlike posix_spawnp, does not search PATH.
std::string FindPingProgram() {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path && *path ? path : "/usr/bin:/bin:/usr/sbin:/sbin";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string dir(dirs.substr(0, colon));
        // Without a further colon the rest becomes empty and ends the loop. "/usr/bin::/bin" gives
        // "/usr/bin", an empty part that is skipped, and "/bin".
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (dir.empty() || dir[0] != '/') continue;  // only absolute folders
        const std::string file = dir + "/ping";
        if (access(file.c_str(), X_OK) == 0) return file;
    }
    return {};
}

// "ping -c 1 -W <s> <address>", started without a shell; the address is the
// resolved dotted text, checked once more before it goes on a command line.
class ChildSender : public TPingSender {
public:
    explicit ChildSender(std::string program) : Program(std::move(program)) {}
    std::string Method() const override { return "ping"; }

    // Payload, TTL and flags are left unnamed because they are not passed on; the program uses its
    // own defaults for them.
    TPingOutcome Echo(std::uint32_t address, const std::vector<std::uint8_t>&, int, int,
                      int timeoutMs) override {
        TPingOutcome out;
        char text[INET_ADDRSTRLEN] = {};
        in_addr a{};
        a.s_addr = address;
        inet_ntop(AF_INET, &a, text, sizeof text);
        if (!IsSafePingTarget(text)) {
            out.Status = icmp::IP_BAD_DESTINATION;
            return out;
        }
        // Rounds up to whole seconds, at least one: 4000 ms gives 4, 4001 ms gives 5 and 0 gives
        // 1.
        const int seconds = std::max(1, (std::max(timeoutMs, 0) + 999) / 1000);
        std::string output;
        int exitCode = -1;
        const auto start = Clock::now();
        if (!Run(text, seconds, output, exitCode)) {
            out.Status = icmp::IP_GENERAL_FAILURE;
            return out;
        }
        if (exitCode == 0) {
            out.Replies = 1;
            out.Status = icmp::IP_SUCCESS;
            const std::size_t t = output.find("time=");
            // "time=12.6 ms" is rounded to 13 and "time=0.045 ms" to 0. Without that text the
            // elapsed time is used, which includes starting the program.
            out.RoundTripTime = t == std::string::npos
                                    ? MillisecondsSince(start)
                                    : std::uint32_t(std::lround(std::atof(output.c_str() + t + 5)));
        } else if (output.find("Network is unreachable") != std::string::npos ||
                   output.find("Net Unreachable") != std::string::npos) {
            // Must be tested before the next branch, whose "Unreachable" also matches "Net
            // Unreachable" and would report the host instead.
            out.Status = icmp::IP_DEST_NET_UNREACHABLE;
        } else if (output.find("Unreachable") != std::string::npos ||
                   output.find("No route to host") != std::string::npos ||
                   output.find("firewall") != std::string::npos ||
                   output.find("filtered") != std::string::npos) {
            out.Status = icmp::IP_DEST_HOST_UNREACHABLE;
        } else if (exitCode == 1) {  // sent, nothing came back
            out.Status = icmp::IP_REQ_TIMED_OUT;
        } else {
            // Takes in exit codes other than 0 and 1, and the -1 of a program ended by a signal.
            out.Status = icmp::IP_GENERAL_FAILURE;
        }
        return out;
    }

private:
    // Starts the program, collects what it prints and waits for its end. False means that it could
    // not be started; a program that was killed still gives true, with exitCode -1.
    bool Run(const char* target, int seconds, std::string& output, int& exitCode) const {
        int pipeFds[2];
        // Close-on-exec keeps the pipe's own descriptors out of the child. The copies made by dup2
        // on 1 and 2 do not have that flag and stay open.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        // Error output joins the same pipe because Echo searches it for messages such as "Network
        // is unreachable".
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        const std::string secs = std::to_string(seconds);
        const char* argv[] = {"ping", "-c", "1", "-W", secs.c_str(), target, nullptr};
        // Its messages in English whatever the user's language, so that they
        // can be read.
        std::vector<std::string> env;
        for (char** e = environ; e && *e; ++e)
            if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.emplace_back(*e);
        env.emplace_back("LC_ALL=C");
        std::vector<char*> envp;
        // Pointers are taken only when env is complete, since growing it could move the strings
        // and leave the pointers dangling.
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, Program.c_str(), &actions, nullptr,
                                   const_cast<char* const*>(argv), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end, or read would not see the end of the output when
        // the program exits.
        close(pipeFds[1]);
        if (rc != 0) {
            close(pipeFds[0]);
            return false;
        }
        // The program ends by itself after -W; a hung one is killed.
        const auto deadline = Clock::now() + std::chrono::seconds(seconds + 2);
        char buf[4096];
        for (;;) {
            pollfd p{pipeFds[0], POLLIN, 0};
            const int left = MillisecondsLeft(deadline);
            if (left == 0 || poll(&p, 1, left) <= 0) {
                // The limit is two seconds past the program's own, so 6 s for a time-out of 4000
                // ms. Without the kill, waitpid below could block on a program that hangs.
                kill(pid, SIGKILL);
                break;
            }
            const ssize_t n = read(pipeFds[0], buf, sizeof buf);
            if (n <= 0) break;
            // Beyond this size the output is still read but thrown away, so that the program does
            // not block on a full pipe.
            if (output.size() < 65536) output.append(buf, std::size_t(n));
        }
        close(pipeFds[0]);
        int status = 0;
        // Collects the exit status so that no zombie process remains; a signal that interrupts the
        // wait only starts it again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    std::string Program;
};

}  // namespace

// Each failure goes through fail, which stores the reason only if the caller passed a place for
// it. On success the returned sender owns the socket.
std::unique_ptr<TPingSender> OpenPingSender(TPingMethod method, std::string* why) {
    auto fail = [&](std::string reason) -> std::unique_ptr<TPingSender> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    switch (method) {
        case TPingMethod::Datagram: {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
            if (fd < 0)
                return fail(std::string("ICMP datagram socket: ") + std::strerror(errno) +
                            " (net.ipv4.ping_group_range leaves this user's group out)");
            const int on = 1;
            // Needed for ReadError: without this option the kernel does not queue ICMP errors on
            // the socket. The raw sender does without it because it receives those errors as
            // ordinary packets.
            setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
            return std::make_unique<DatagramSender>(fd);
        }
        case TPingMethod::Raw: {
            const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
            if (fd < 0)
                return fail(std::string("raw ICMP socket: ") + std::strerror(errno) +
                            " (needs root or CAP_NET_RAW)");
            return std::make_unique<RawSender>(fd);
        }
        case TPingMethod::Child: {
            std::string program = FindPingProgram();
            if (program.empty()) return fail("no ping program on PATH");
            return std::make_unique<ChildSender>(std::move(program));
        }
    }
    return fail("unknown method");
}
