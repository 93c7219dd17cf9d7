// The worker pool: threads started once that split a range of rows between
// them. The sweep, the repaint and the big fills hand it a plain task; the
// calling thread takes shares too and returns when every share is done.
#pragma once

namespace kelp {

// A share of work: rows [begin, end) of whatever the task covers.
using RowTask = void (*)(int begin, int end);

// Starts the pool with n threads in all (0 = one per core); the caller
// counts as one of them. Calling it again resizes the pool.
void startWorkers(int threads);
// Number of cores this process may run on.
int usableCores();
// Number of threads that share a range, the caller included.
int workerCount();
// Runs task over [begin, end) split into contiguous shares, one per thread,
// which the caller and the workers claim one at a time; returns when all are
// done, without waiting for a thread that came too late to claim one. Small
// ranges run on the caller alone. Only the main thread calls it.
void runOnWorkers(RowTask task, int begin, int end);
// Stops the threads (tests and the benchmark resize through startWorkers).
void stopWorkers();

}  // namespace kelp
