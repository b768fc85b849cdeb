#include "csICCThreadPool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Restores the automatic thread count when a test ends, whatever it set.
class ThreadPool : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(pool, nullptr); }
  void TearDown() override { pool->setThreadLimit(0); }
  csICCThreadPool* pool = csICCThreadPool::instance();
};

// Counts how often each part ran.
std::vector<int> runCounting(csICCThreadPool* pool, unsigned parts) {
  std::vector<std::atomic<int>> hits(parts);
  auto task = [&](unsigned i) { hits[i].fetch_add(1); };
  pool->run(parts, task);
  std::vector<int> counts;
  for (auto& h : hits) counts.push_back(h.load());
  return counts;
}

TEST_F(ThreadPool, EveryPartRunsExactlyOnce) {
  for (unsigned limit : {0u, 1u, 2u}) {
    pool->setThreadLimit(limit);
    for (unsigned parts : {0u, 1u, 2u, 7u, 1000u}) {
      const std::vector<int> counts = runCounting(pool, parts);
      for (unsigned i = 0; i < parts; ++i)
        ASSERT_EQ(counts[i], 1) << "part " << i << " of " << parts << ", limit " << limit;
    }
  }
}

// Two parts that can only finish together: the first to start waits for the
// other, so the job completes only if a worker runs beside the caller.
TEST_F(ThreadPool, PartsRunAtTheSameTimeOnSeveralCores) {
  if (pool->threads() < 2) GTEST_SKIP() << "one core: every part runs on the caller";
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  bool together = true;
  auto task = [&](unsigned) {
    std::unique_lock<std::mutex> lock(m);
    ++started;
    cv.notify_all();
    // Bounded, so that a pool that never starts a worker fails instead of
    // hanging the suite.
    if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return started == 2; }))
      together = false;
  };
  pool->run(2, task);
  EXPECT_EQ(started, 2);
  EXPECT_TRUE(together) << "the second part did not start while the first ran";
}

TEST_F(ThreadPool, LimitOfOneKeepsEveryPartOnTheCaller) {
  pool->setThreadLimit(1);
  EXPECT_EQ(pool->threads(), 1u);
  std::vector<std::thread::id> ran(64);
  auto task = [&](unsigned i) { ran[i] = std::this_thread::get_id(); };
  pool->run(64, task);
  for (const std::thread::id& id : ran) EXPECT_EQ(id, std::this_thread::get_id());
}

// A second caller while one job is spread over the pool does its parts
// itself; both jobs complete with every part once.
TEST_F(ThreadPool, JobsFromSeveralThreadsAtOnce) {
  std::vector<std::vector<int>> results(4);
  std::vector<std::thread> callers;
  for (unsigned t = 0; t < results.size(); ++t)
    callers.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        results[t] = runCounting(pool, 300);
        for (int c : results[t])
          if (c != 1) return;
      }
    });
  for (std::thread& t : callers) t.join();
  for (const std::vector<int>& r : results) {
    ASSERT_EQ(r.size(), 300u);
    for (int c : r) EXPECT_EQ(c, 1);
  }
}

// The child of a fork has none of the parent's workers: its jobs run on its
// one thread, and it exits without waiting for them.
TEST_F(ThreadPool, ForkedChildWorksAlone) {
  runCounting(pool, 16);  // workers started in the parent
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    bool ok = pool->threads() == 1;
    for (int c : runCounting(pool, 100)) ok = ok && c == 1;
    std::exit(ok ? 0 : 1);  // runs the pool's destructor
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int c : runCounting(pool, 100)) EXPECT_EQ(c, 1) << "the parent's pool still serves";
}

}  // namespace
