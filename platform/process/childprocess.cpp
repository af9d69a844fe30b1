/*
 * Runs a program in a process group of its own, writes lines to its input and hands its output
 * lines to callbacks on the GUI thread. Start forks, waits to hear whether exec worked, then sets
 * up a Run, the state shared with a reader thread. That thread cuts the output into lines, queues
 * them under m and posts a window message, upon which Deliver calls the owner. When the output has
 * ended and the process is gone, the reader reaps it and queues an end item, which becomes
 * OnFinished. Kill detaches the owner first, then stops and joins the reader.
 */
#include "platform/process/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/base/log.h"
#include "platform/base/messages.h"

extern char** environ;

namespace {

constexpr UINT MsgProcessOutput = WM_USER + 1;
// The reader stops reading (and so the program blocks on its output) while
// this much waits for the GUI thread.
constexpr std::size_t MaxQueuedLines = 4096;
constexpr std::size_t MaxQueuedBytes = 4 * 1024 * 1024;

// With the default action, writing to a program that has closed its input would end this process.
// Ignored, the signal turns into an EPIPE error, which WriteLine handles. The setting holds for
// the whole process.
void IgnoreSigpipeOnce() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Gives a descriptor that poll reports as readable once the process has ended, or -1 where the
// system does not offer one; Read then falls back on waitid.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    (void)pid;
    return -1;
}

// Resetting to -1 makes a second call harmless: Kill closes inFd early and the destructor of Run
// comes by again.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const char* program, char* const argv[], const char* folder, int in,
                            int out, int devNull, int report, pid_t parent) {
    // The signal mask of the forking thread would otherwise pass through fork and exec into the
    // program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals stay ignored across exec: the program gets the defaults.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &dfl, nullptr);
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that ends after the prctl call; a changed parent id
    // shows that it ended before.
    if (::getppid() != parent) ::_exit(127);  // we were already gone
    // The copies at 0, 1 and 2 do not take over the close-on-exec flag of the descriptors they
    // come from, so the program keeps them.
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(devNull, 2) < 0) {
        const int e = errno;
        (void)!::write(report, &e, sizeof e);
        ::_exit(127);
    }
    if (::chdir(folder) != 0) {
        const int e = errno;
        (void)!::write(report, &e, sizeof e);
        ::_exit(127);
    }
    ::execve(program, argv, environ);
    // Reached only when execve failed; Start reads this number from the report pipe.
    const int e = errno;
    (void)!::write(report, &e, sizeof e);
    ::_exit(127);
}

}  // namespace

// Shared by the GUI thread and the reader. The mutex m guards the queue, its byte count, the flags
// posted, stopping and reaped, and status. A shared_ptr holds it, so that a Deliver in progress
// can outlive a Kill made by its own callback.
struct TChildProcess::Run {
    struct Item {
        std::string line;
        // Marks the item after the last line, which carries no text.
        bool end = false;
    };

    TChildProcess* owner = nullptr;  // GUI thread only; null once detached
    pid_t pid = -1;
    int inFd = -1, outFd = -1, pidFd = -1, wakeFd = -1;
    HWND window = nullptr;
    std::thread reader;

    std::mutex m;
    std::condition_variable space;
    std::deque<Item> queue;
    std::size_t queuedBytes = 0;
    // A message is under way that has not been handled yet; no second one is posted meanwhile.
    bool posted = false;
    bool stopping = false;
    bool reaped = false;
    int status = -1;
    // Set as soon as the end is noticed, so for a moment IsRunning is already false while status
    // is still -1.
    std::atomic<bool> exited{false};
    std::atomic<bool> inputBroken{false};

    ~Run() {
        CloseFd(inFd);
        CloseFd(outFd);
        CloseFd(pidFd);
        CloseFd(wakeFd);
    }

    // Reader thread: queues an item and wakes the GUI thread.
    void Push(Item item) {
        bool post = false;
        {
            std::unique_lock lock(m);
            // The end item does not wait for room, so a full queue cannot hold it back.
            if (!item.end)
                space.wait(lock, [&] {
                    // Tested before the line is added, so a single line may take the queue past
                    // the byte limit. Stopping ends the wait, or Kill would join a reader that
                    // never wakes.
                    return stopping ||
                           (queue.size() < MaxQueuedLines && queuedBytes < MaxQueuedBytes);
                });
            if (stopping) return;
            queuedBytes += item.line.size();
            queue.push_back(std::move(item));
            if (!posted) post = posted = true;
        }
        if (post) PostMessage(window, MsgProcessOutput, 0, 0);
    }

    // Kills what is left of the group while the leader is not reaped, so
    // that the group id cannot belong to anybody else yet.
    void KillGroup() {
        // Read reaps under the same lock, so the process cannot be reaped between this test and
        // the signals.
        std::lock_guard lock(m);
        if (reaped) return;
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }

    void Read();
    void Deliver();
};

void TChildProcess::Run::Read() {
    std::string line;
    bool cutting = false;
    bool eof = false;
    char buf[65536];

    auto finishLine = [&] {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Push(Item{std::move(line), false});
        line.clear();
        cutting = false;
    };
    auto feed = [&](const char* p, std::size_t n) {
        // One round for each LF in the piece; what follows the last one stays in line until more
        // output comes.
        while (n > 0) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
            const std::size_t len = lf ? static_cast<std::size_t>(lf - p) : n;
            if (!cutting) {
                // With a limit of 10 and 8 bytes held, a piece of 5 adds 2 and sets cutting. The
                // rest is then skipped up to the next LF, where finishLine delivers the shortened
                // line.
                const std::size_t room = MaxLineLength - line.size();
                if (len > room) {
                    line.append(p, room);
                    cutting = true;
                    OutputDebugString("process " + std::to_string(pid) + ": line cut at " +
                                      std::to_string(MaxLineLength) + " bytes");
                } else {
                    line.append(p, len);
                }
            }
            if (!lf) return;
            finishLine();
            p = lf + 1;
            n -= len + 1;
        }
    };

    // Both ends are awaited, in either order: a program may close its output and run on, or exit
    // with output still in the pipe.
    while (!eof || !exited.load()) {
        pollfd fds[3];
        nfds_t n = 0;
        int outAt = -1, pidAt = -1;
        if (!eof) {
            outAt = static_cast<int>(n);
            fds[n++] = {outFd, POLLIN, 0};
        }
        // Left out once the exit is known: the descriptor stays readable, and poll would return at
        // once every time.
        if (!exited.load() && pidFd >= 0) {
            pidAt = static_cast<int>(n);
            fds[n++] = {pidFd, POLLIN, 0};
        }
        if (eof && pidFd < 0) {
            // No process descriptor: wait for the leader's end without reaping it.
            siginfo_t info{};
            while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
                   errno == EINTR) {
            }
            exited.store(true);
            KillGroup();
            break;
        }
        const int wakeAt = static_cast<int>(n);
        fds[n++] = {wakeFd, POLLIN, 0};
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Kill writes to this descriptor to end the poll; reading resets its counter, so that the
        // next poll can block again.
        if (fds[wakeAt].revents) {
            eventfd_t v;
            ::eventfd_read(wakeFd, &v);
        }
        if (pidAt >= 0 && fds[pidAt].revents) {
            exited.store(true);
            // Group members that outlive the leader could hold the pipe open.
            KillGroup();
        }
        // A hang-up sets revents as well; read then gives the bytes still in the pipe, and 0 after
        // them.
        if (outAt >= 0 && fds[outAt].revents) {
            const ssize_t got = ::read(outFd, buf, sizeof buf);
            if (got > 0) {
                bool stop;
                {
                    std::lock_guard lock(m);
                    stop = stopping;
                }
                // After Kill the output is still read, but thrown away.
                if (!stop) feed(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                eof = true;
                if (!line.empty() && !cutting) finishLine();
            }
        }
    }

    {
        std::lock_guard lock(m);
        int st = 0;
        pid_t r;
        while ((r = ::waitpid(pid, &st, 0)) < 0 && errno == EINTR) {
        }
        reaped = true;
        // Kept in the raw form of waitpid: on Linux an exit code of 3 is stored as 768, which
        // WEXITSTATUS turns back into 3.
        status = r == pid ? st : -1;
    }
    exited.store(true);
    // Queued after status is set, so that OnFinished can already ask for ExitStatus.
    Push(Item{{}, true});
}

// GUI thread: hands the queued lines to the owner, in order, for at most
// DeliverBudgetMs; what is left waits for the next message, posted again, so
// that a program that writes faster than its lines are handled never holds
// the GUI thread. A callback may kill, restart or destroy the owner; then the
// rest is dropped.
void TChildProcess::Run::Deliver() {
    {
        std::lock_guard lock(m);
        // Cleared before the queue is emptied, so a line pushed from now on posts a new message.
        // If this call delivers that line too, the later message finds nothing and returns.
        posted = false;
    }
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(DeliverBudgetMs);
    for (bool first = true;; first = false) {
        Item item;
        bool later = false, post = false;
        {
            std::lock_guard lock(m);
            // Asked anew in each round, because the callback of the round before may have called
            // Kill, which clears owner.
            if (queue.empty() || !owner) return;
            // At least one line per message, so that the lines always move on.
            later = !first && std::chrono::steady_clock::now() >= end;
            if (later) {
                // Push may have posted a message since this call began; a second is not needed
                // then.
                post = !posted;
                posted = true;
            } else {
                item = std::move(queue.front());
                queue.pop_front();
                queuedBytes -= item.line.size();
            }
        }
        if (later) {
            if (post) PostMessage(window, MsgProcessOutput, 0, 0);
            return;
        }
        // Room has been made for the reader, the only thread that waits on this.
        space.notify_one();
        if (item.end) {
            auto cb = owner->OnFinished;
            if (cb) cb();
            return;
        }
        // Called through a copy, because the callback may destroy the owner and with it the
        // function object that is running.
        auto cb = owner->OnLine;
        if (cb) cb(item.line);
    }
}

TChildProcess::TChildProcess() = default;

TChildProcess::~TChildProcess() {
    Kill();
}

bool TChildProcess::Start(const std::string& program, const std::string& workingFolder) {
    Kill();
    IgnoreSigpipeOnce();
    lastError_.clear();

    std::error_code ec;
    const std::string path = std::filesystem::absolute(program, ec).string();
    const std::string folder = workingFolder.empty()
                                   ? std::string(".")
                                   : std::filesystem::absolute(workingFolder, ec).string();
    // With an error code given, absolute returns an empty path on failure instead of throwing.
    if (path.empty() || folder.empty()) {
        lastError_ = "bad path";
        return false;
    }

    int in[2] = {-1, -1}, out[2] = {-1, -1}, report[2] = {-1, -1};
    int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    auto closeAll = [&] {
        // Entries still at -1 are skipped, so this works at whatever step the set-up failed.
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &report[0], &report[1], &devNull})
            CloseFd(*fd);
    };
    if (devNull < 0 || ::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(report, O_CLOEXEC) != 0) {
        lastError_ = std::strerror(errno);
        closeAll();
        return false;
    }

    // The path and the argument list are complete before the fork, because the child must not
    // allocate memory.
    std::string arg0 = path;
    char* argv[] = {arg0.data(), nullptr};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        lastError_ = std::strerror(errno);
        closeAll();
        return false;
    }
    if (pid == 0)
        ExecChild(path.c_str(), argv, folder.c_str(), in[0], out[1], devNull, report[1], parent);

    ::setpgid(pid, pid);  // also here, so that a kill never misses the group
    // The child's ends must go here: while this process held out[1] the reader would never see the
    // end of the output, and with report[1] open the read below would not return.
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(report[1]);
    CloseFd(devNull);
    int childErrno = 0;
    ssize_t got;
    // A successful exec closes the child's end of the pipe, which gives 0 bytes here; a failure
    // before or in exec gives its errno.
    while ((got = ::read(report[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
    }
    CloseFd(report[0]);
    if (got > 0) {
        int st;
        // Collects the child that could not start, so that it does not remain as a zombie.
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        lastError_ = std::strerror(childErrno);
        CloseFd(in[1]);
        CloseFd(out[0]);
        return false;
    }

    auto run = std::make_shared<Run>();
    run->owner = this;
    run->pid = pid;
    run->inFd = in[1];
    run->outFd = out[0];
    ::fcntl(run->inFd, F_SETFL, ::fcntl(run->inFd, F_GETFL) | O_NONBLOCK);
    run->pidFd = OpenPidFd(pid);
    run->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The window's handler owns no share of the run, so a message handled after Kill has released
    // it does nothing.
    std::weak_ptr<Run> weak = run;
    run->window = CreateMessageWindow([weak](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg != MsgProcessOutput) return 0;
        // Holds the run while its callbacks execute, whatever they do.
        if (auto r = weak.lock()) r->Deliver();
        return 0;
    });
    // A plain pointer is enough, since Kill joins the thread before it gives up its share. The
    // thread starts last because it uses the window and the descriptors set above.
    run->reader = std::thread([r = run.get()] { r->Read(); });
    run_ = std::move(run);
    pid_ = pid;
    return true;
}

bool TChildProcess::IsRunning() const {
    // A program that no longer takes input counts as not running, even if its process still
    // exists.
    return run_ && !run_->exited.load() && !run_->inputBroken.load();
}

int TChildProcess::ExitStatus() const {
    if (!run_) return -1;
    std::lock_guard lock(run_->m);
    return run_->status;
}

bool TChildProcess::WriteLine(std::string_view text) {
    if (!IsRunning() || run_->inFd < 0) return false;
    std::string data(text);
    data += '\n';
    const char* p = data.data();
    std::size_t left = data.size();
    // The limit holds for the whole line, however many writes it takes.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(WriteTimeoutMs);
    while (left > 0) {
        const ssize_t n = ::write(run_->inFd, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now())
                                .count();
            pollfd pfd{run_->inFd, POLLOUT, 0};
            // A poll that runs out of time gives 0 and also goes round again: one more write is
            // tried before the line is given up.
            if (ms > 0 && ::poll(&pfd, 1, static_cast<int>(ms)) >= 0) continue;
            OutputDebugString("process " + std::to_string(pid_) +
                              ": input not read, write dropped");
            return false;
        }
        // EPIPE and the like: the program no longer reads its input.
        run_->inputBroken.store(true);
        return false;
    }
    return true;
}

void TChildProcess::Kill() {
    if (!run_) return;
    // Emptying run_ first means that a further Kill finds nothing to do.
    std::shared_ptr<Run> run = std::move(run_);
    run->owner = nullptr;
    CloseFd(run->inFd);
    run->KillGroup();
    {
        std::lock_guard lock(run->m);
        // Must be set before the join below, as the reader may be waiting for room in the queue.
        run->stopping = true;
        run->queue.clear();
        run->queuedBytes = 0;
    }
    run->space.notify_all();
    if (run->wakeFd >= 0) ::eventfd_write(run->wakeFd, 1);
    // Returns only after the reader has reaped the process.
    if (run->reader.joinable()) run->reader.join();
    // Comes after the join, because Push posts to this window outside the lock.
    DestroyMessageWindow(run->window);
}
