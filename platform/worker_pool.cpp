// worker_pool.cpp: the process's one pool of worker threads, started as a pass first needs
// them and stopped when the program ends, and the count a pass is shared out to.
#include "platform/worker_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

int machineWorkers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : (cores > kMostWorkers ? kMostWorkers : static_cast<int>(cores));
}

// QMV_THREADS when it holds a count from 1 up (at most kMostWorkers), else every core; a value that
// is not such a count is told once, when the count is first needed.
int environmentWorkers() {
    static const int count = [] {
        const char* text = std::getenv("QMV_THREADS");
        if (!text || !*text) return machineWorkers();
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end && *end == '\0' && n >= 1)
            return n > kMostWorkers ? kMostWorkers : static_cast<int>(n);
        const int cores = machineWorkers();
        std::fprintf(stderr,
                     "qmvector: QMV_THREADS=%s is not a count of threads from 1 up; using every "
                     "core (%d)\n",
                     text, cores);
        return cores;
    }();
    return count;
}

// The count set by setPoolWorkers, 0 while none is.
std::atomic<int> chosenWorkers{0};

// How long a worker that has finished its part keeps watching for the next pass before it
// sleeps: a frame's passes follow each other within microseconds, and waking a sleeping thread
// costs a system call on each side and often far longer before the system runs it.
constexpr auto kSpinTime = std::chrono::microseconds(1000);

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// A pass is announced by one word: its number above, the count of workers taking part in the
// low bits. A worker that reads a word naming it takes part in that pass, whose caller waits
// for it, so the job and context it then reads are that pass's.
constexpr int kCountBits = 9;
static_assert((1 << kCountBits) > kMostWorkers, "the count fits its bits");
constexpr uint64_t kCountMask = (uint64_t{1} << kCountBits) - 1;

struct Pool {
    std::mutex turn; // one caller's pass at a time
    PoolTimes times; // held by turn
    std::atomic<uint64_t> pass{0};
    std::atomic<int> pending{0}; // pool workers of the current pass still running
    std::atomic<int> sleepers{0};
    std::atomic<bool> stopping{false};
    void (*job)(void*, int) = nullptr;
    void* context = nullptr;
    std::mutex sleep;
    std::condition_variable wake;
    std::vector<std::thread> threads;

    // The word after `seen`, once it is published: watched for a while, then slept for.
    uint64_t nextPass(uint64_t seen) {
        auto until = std::chrono::steady_clock::now() + kSpinTime;
        for (int spins = 1;; ++spins) {
            const uint64_t word = pass.load(std::memory_order_acquire);
            if (word != seen || stopping.load(std::memory_order_relaxed)) return word;
            relax();
            if (spins % 64 != 0) continue;
            // A machine with more busy threads than cores may hold the one a pass waits for.
            std::this_thread::yield();
            if (std::chrono::steady_clock::now() < until) continue;
            std::unique_lock<std::mutex> hold(sleep);
            sleepers.fetch_add(1);
            wake.wait(hold, [&] { return pass.load() != seen || stopping.load(); });
            sleepers.fetch_sub(1);
            until = std::chrono::steady_clock::now() + kSpinTime;
        }
    }

    // seen: the word when the worker was started, before the pass that started it.
    void work(int worker, uint64_t seen) {
        for (;;) {
            seen = nextPass(seen);
            if (stopping.load(std::memory_order_relaxed)) return;
            if (worker >= static_cast<int>(seen & kCountMask)) continue;
            job(context, worker);
            pending.fetch_sub(1, std::memory_order_release);
        }
    }

    void wakeSleepers() {
        if (sleepers.load() == 0) return;
        { std::lock_guard<std::mutex> hold(sleep); }
        wake.notify_all();
    }

    ~Pool() {
        stopping.store(true);
        wakeSleepers();
        for (std::thread& t : threads) t.join();
    }
};

Pool& pool() {
    static Pool p;
    return p;
}

} // namespace

int poolWorkers() {
    const int chosen = chosenWorkers.load(std::memory_order_relaxed);
    return chosen > 0 ? chosen : environmentWorkers();
}

void setPoolWorkers(int count) {
    chosenWorkers.store(count < 1 ? 1 : (count > kMostWorkers ? kMostWorkers : count),
                        std::memory_order_relaxed);
}

void runOnWorkers(int count, void (*job)(void* context, int worker), void* context) {
    // More parts than the pool has workers are run in turn here: each part is still done once.
    if (count <= 1 || count > kMostWorkers) {
        for (int w = 0; w < (count < 1 ? 1 : count); ++w) job(context, w);
        return;
    }
    Pool& p = pool();
    std::lock_guard<std::mutex> turn(p.turn);
    const auto started = std::chrono::steady_clock::now();
    const uint64_t before = p.pass.load(std::memory_order_relaxed);
    while (static_cast<int>(p.threads.size()) < count - 1) {
        const int worker = static_cast<int>(p.threads.size()) + 1;
        p.threads.emplace_back([&p, worker, before] { p.work(worker, before); });
    }
    p.job = job;
    p.context = context;
    p.pending.store(count - 1, std::memory_order_relaxed);
    const uint64_t number = (before >> kCountBits) + 1;
    p.pass.store((number << kCountBits) | static_cast<uint64_t>(count));
    p.wakeSleepers();
    job(context, 0);
    const auto ownDone = std::chrono::steady_clock::now();
    // The others are at most a pass's work behind: watched, giving the core up now and then.
    for (int spins = 1; p.pending.load(std::memory_order_acquire) != 0; ++spins) {
        relax();
        if (spins % 1024 == 0) std::this_thread::yield();
    }
    const auto ended = std::chrono::steady_clock::now();
    p.times.passes += 1;
    p.times.passSeconds += std::chrono::duration<double>(ended - started).count();
    p.times.waitSeconds += std::chrono::duration<double>(ended - ownDone).count();
}

PoolTimes poolTimes() {
    Pool& p = pool();
    std::lock_guard<std::mutex> turn(p.turn);
    return p.times;
}
