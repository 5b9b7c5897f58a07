// bounded_run.h: runs a test case in a forked child under a limit of real time and of address
// space, so that a regression (a decoder that runs for minutes, an importer that grows without
// end) fails the case instead of hanging or exhausting the machine.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace boundedrun {

struct Outcome {
    int exited = 0; // 1 when the child returned: code then holds what the case returned
    int code = -1;
    int signal = 0; // the signal that ended it otherwise (SIGALRM: out of time)
    double seconds = 0;
    bool outOfTime() const { return signal == SIGALRM; }
};

// The address space the process holds now, in bytes: a sanitizer reserves terabytes for its
// shadow, so a limit is set as room above what is already there.
inline size_t addressSpaceNow() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long pages = 0;
    const int got = std::fscanf(f, "%lu", &pages);
    std::fclose(f);
    return got == 1 ? size_t(pages) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

// Runs body() (returning an int from 0 to 255) in a child given seconds of real time and
// megabytes of address space beyond what it starts with.
template <typename Body> Outcome run(Body body, unsigned seconds, size_t megabytes) {
    std::fflush(nullptr);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
        const rlim_t room = rlim_t(addressSpaceNow()) + rlim_t(megabytes) * (1u << 20);
        const rlimit limit{room, room};
        setrlimit(RLIMIT_AS, &limit);
        signal(SIGALRM, SIG_DFL);
        alarm(seconds);
        const int code = body();
        std::fflush(nullptr);
        _exit(code & 255);
    }
    Outcome out;
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0) {
    }
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    out.seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
    if (WIFEXITED(status)) {
        out.exited = 1;
        out.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        out.signal = WTERMSIG(status);
    }
    return out;
}

// A shell command run as the bounded case: its exit status (sh's 128 + N for a signal).
inline Outcome runCommand(const std::string& command, unsigned seconds, size_t megabytes) {
    return run(
        [&] {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            return 127;
        },
        seconds, megabytes);
}

} // namespace boundedrun
