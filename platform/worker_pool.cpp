// worker_pool.cpp: the process's one pool of worker threads, started as a pass first needs
// them and stopped when the program ends, and the count a pass is shared out to.
#include "platform/worker_pool.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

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

struct Pool {
    std::mutex turn; // one caller's pass at a time
    std::mutex lock;
    // Each worker waits on its own, so that a pass of a few workers wakes only those.
    std::condition_variable start[kMostWorkers];
    std::condition_variable done;
    std::vector<std::thread> threads;
    uint64_t generation = 0;
    int count = 0;   // workers taking part in the current generation, the caller included
    int pending = 0; // pool workers of it still running
    void (*job)(void*, int) = nullptr;
    void* context = nullptr;
    bool stopping = false;

    void work(int band) {
        uint64_t seen = 0;
        for (;;) {
            void (*run)(void*, int);
            void* ctx;
            {
                std::unique_lock<std::mutex> hold(lock);
                start[band].wait(hold, [&] { return stopping || generation != seen; });
                if (stopping) return;
                seen = generation;
                if (band >= count) continue;
                run = job;
                ctx = context;
            }
            run(ctx, band);
            std::lock_guard<std::mutex> hold(lock);
            if (--pending == 0) done.notify_one();
        }
    }

    ~Pool() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        for (size_t band = 1; band <= threads.size(); ++band) start[band].notify_one();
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
    {
        std::lock_guard<std::mutex> hold(p.lock);
        while (static_cast<int>(p.threads.size()) < count - 1) {
            const int band = static_cast<int>(p.threads.size()) + 1;
            p.threads.emplace_back([&p, band] { p.work(band); });
        }
        p.job = job;
        p.context = context;
        p.count = count;
        p.pending = count - 1;
        ++p.generation;
    }
    for (int band = 1; band < count; ++band) p.start[band].notify_one();
    job(context, 0);
    std::unique_lock<std::mutex> hold(p.lock);
    p.done.wait(hold, [&] { return p.pending == 0; });
}
