#ifndef CSICCTHREADPOOL_H
#define CSICCTHREADPOOL_H

// Spreads the parts of one large job over the cores the process may run on.
//
// One pool per process. No thread exists until the first job that could use
// one: the workers (one fewer than the cores, none on a single core) are
// started then and sleep between jobs; they are joined when the process
// exits. The thread that calls run() takes parts too, from the same counter
// as the workers, so a core that is busy elsewhere (or a worker that wakes
// late) only means that the caller does more of the parts: a job never waits
// for a worker to start, only for parts already under way.
//
// Jobs do not nest or queue: while one thread's job is spread over the pool,
// a run() from another thread (or from one of the job's own tasks) does all
// its parts itself. Everything a task reads must be built before run()
// (tasks run concurrently); what the parts write must not overlap. A forked
// child has none of the parent's workers and runs every job alone.

#include <atomic>

class csICCThreadPool {
 public:
  // The process's pool; null only once the process is exiting (callers then
  // do the work themselves).
  static csICCThreadPool* instance();

  // Runs task(context, i) for every i in 0..parts-1 and returns when all are
  // done. Parts are handed out in order; which thread runs which is not
  // defined.
  void run(unsigned parts, void (*task)(void*, unsigned), void* context);
  template <class F>
  void run(unsigned parts, F& f) {
    run(
        parts, [](void* c, unsigned i) { (*static_cast<F*>(c))(i); }, &f);
  }

  // Threads a job may use, the caller included: the cores the process may run
  // on, at most the limit below (1: the caller alone).
  unsigned threads();
  // At most n threads per job from now on (0: as many as there are cores).
  // Meant for callers that want the single-threaded result or timing; takes
  // effect with the next job.
  void setThreadLimit(unsigned n);

 private:
  struct State;
  struct Job;

  csICCThreadPool();
  ~csICCThreadPool();
  csICCThreadPool(const csICCThreadPool&) = delete;
  csICCThreadPool& operator=(const csICCThreadPool&) = delete;

  static unsigned coresAvailable();
  static void takeParts(Job& job);
  // Starts the workers on first use; false when the job must run on the
  // caller alone.
  bool ensureWorkers();
  void workerLoop();

  // Locks, condition variables and worker handles, on the heap: a forked
  // child must not destroy the copies it inherited (they may stand for
  // threads of the parent that wait on them), so it leaves them be.
  State* state_;
  std::atomic<unsigned> limit_{0};
};

#endif
