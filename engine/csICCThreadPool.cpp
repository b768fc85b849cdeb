#include "csICCThreadPool.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace {

// Set when the pool has been destroyed at exit: a late caller then works
// alone instead of touching it.
std::atomic<bool> poolGone{false};

// In a child made by fork() only the forking thread exists: the child's jobs
// run on the caller, and what the parent's threads use is left alone.
bool forkedChild = false;

// Upper bound on workers, whatever the machine reports.
constexpr unsigned MAX_WORKERS = 63;

}  // namespace

struct csICCThreadPool::Job {
  void (*task)(void*, unsigned);
  void* context;
  unsigned parts;
  std::atomic<unsigned> next{0};
  unsigned workers = 0;  // workers that have joined and not yet left
};

struct csICCThreadPool::State {
  std::mutex mutex;
  std::condition_variable wake;  // workers: a job was posted, or stop
  std::condition_variable done;  // caller: the last worker left its job
  std::vector<std::thread> workers;
  Job* job = nullptr;
  uint64_t generation = 0;  // counts posted jobs, so a worker joins each once
  bool started = false;
  bool stop = false;
};

csICCThreadPool* csICCThreadPool::instance() {
  static csICCThreadPool pool;
  return poolGone.load(std::memory_order_acquire) ? nullptr : &pool;
}

csICCThreadPool::csICCThreadPool() : state_(new State) {}

csICCThreadPool::~csICCThreadPool() {
  poolGone.store(true, std::memory_order_release);
  if (forkedChild) return;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop = true;
  }
  state_->wake.notify_all();
  for (std::thread& t : state_->workers) t.join();
  delete state_;
}

unsigned csICCThreadPool::coresAvailable() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return unsigned(n);
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

void csICCThreadPool::setThreadLimit(unsigned n) { limit_.store(n, std::memory_order_relaxed); }

unsigned csICCThreadPool::threads() {
  if (forkedChild) return 1;
  unsigned n;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    n = state_->started ? unsigned(state_->workers.size()) + 1 : coresAvailable();
  }
  if (n > MAX_WORKERS + 1) n = MAX_WORKERS + 1;
  const unsigned limit = limit_.load(std::memory_order_relaxed);
  return limit && limit < n ? limit : n;
}

bool csICCThreadPool::ensureWorkers() {
  if (forkedChild || limit_.load(std::memory_order_relaxed) == 1) return false;
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.stop) return false;
  if (!s.started) {
    s.started = true;
    unsigned n = coresAvailable() - 1;
    if (n > MAX_WORKERS) n = MAX_WORKERS;
    try {
      s.workers.reserve(n);
      for (unsigned i = 0; i < n; ++i) s.workers.emplace_back(&csICCThreadPool::workerLoop, this);
    } catch (const std::system_error&) {
      // Fewer threads than cores: the ones that started serve.
    } catch (const std::bad_alloc&) {
    }
#ifdef __linux__
    if (!s.workers.empty()) pthread_atfork(nullptr, nullptr, [] { forkedChild = true; });
#endif
  }
  return !s.workers.empty();
}

void csICCThreadPool::takeParts(Job& job) {
  for (unsigned i; (i = job.next.fetch_add(1, std::memory_order_relaxed)) < job.parts;)
    job.task(job.context, i);
}

void csICCThreadPool::run(unsigned parts, void (*task)(void*, unsigned), void* context) {
  Job job;
  job.task = task;
  job.context = context;
  job.parts = parts;
  if (parts > 1 && ensureWorkers()) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.job) {
      s.job = &job;
      ++s.generation;
      lock.unlock();
      s.wake.notify_all();
      takeParts(job);
      lock.lock();
      // No worker joins from here on; wait for those that did.
      s.job = nullptr;
      s.done.wait(lock, [&] { return job.workers == 0; });
      return;
    }
  }
  takeParts(job);
}

void csICCThreadPool::workerLoop() {
  State& s = *state_;
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(s.mutex);
  for (;;) {
    s.wake.wait(lock, [&] { return s.stop || (s.job && s.generation != seen); });
    if (s.stop) return;
    seen = s.generation;
    Job* job = s.job;
    // The caller counts as one thread of the limit.
    const unsigned limit = limit_.load(std::memory_order_relaxed);
    if (limit && job->workers + 2 > limit) continue;
    ++job->workers;
    lock.unlock();
    takeParts(*job);
    lock.lock();
    if (--job->workers == 0) s.done.notify_one();
  }
}
