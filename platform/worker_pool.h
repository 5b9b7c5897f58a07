// worker_pool.h: the process's one pool of worker threads, alive for the whole program, and
// the number of workers a pass is shared out to.
#pragma once

// The most workers a pass takes part in.
constexpr int kMostWorkers = 256;

// The count setPoolWorkers set, else QMV_THREADS when it holds a count from 1 up, else every
// core of the machine (with one line on standard error when QMV_THREADS holds something
// else). The variable is read once.
int poolWorkers();
// Sets the count for the passes that follow (qmvector-render's -j); counts below 1 give 1,
// above kMostWorkers give kMostWorkers. Not while another thread runs a pass.
void setPoolWorkers(int count);

// Runs job(context, w) for w = 0 .. count - 1, w = 0 on the calling thread and the others on
// the pool's workers, started when first needed, and returns when all are done; a count above
// kMostWorkers runs every part in turn on the calling thread. A job must not start a pass. Nothing
// is allocated once the pool has started its workers; two callers at once take their turns.
void runOnWorkers(int count, void (*job)(void* context, int worker), void* context);

// What the passes shared out to the pool's workers have taken since the process started: how
// many ran, the time from the start of each to its end, and of that the time the caller waited
// for the others after its own part (parts of uneven work, workers the system ran late). Read
// around a frame, they tell the share of it that ran on one thread.
struct PoolTimes {
    unsigned long long passes = 0;
    double passSeconds = 0;
    double waitSeconds = 0;
};
PoolTimes poolTimes();
