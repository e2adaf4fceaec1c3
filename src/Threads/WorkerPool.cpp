#include "Threads/WorkerPool.h"

#include <algorithm>

#include "Threads/ThreadableItemInterface.h"
#include "Threads/ThreadableItemInterfaceCreator.h"

WorkerPool::Worker::~Worker() { delete item; }

int WorkerPool::Worker::execute(boost::any param) {
  ++pool->started_;
  const std::function<bool()> stopRequested = [this] { return item->isStopRequested(); };
  while (!stopRequested()) {
    // Counted before the task is taken: no task is ever taken and not yet counted.
    ++pool->inTask_;
    struct Leave {
      std::atomic<int>& count;
      ~Leave() { --count; }
    } leave{pool->inTask_};
    const std::size_t index = pool->next_.fetch_add(1);
    if (index >= pool->taskCount_) break;
    pool->task_(index, param, stopRequested);
  }
  return 0;
}

WorkerPool::WorkerPool(std::size_t taskCount, Task task) : taskCount_(taskCount), task_(std::move(task)) {}

WorkerPool::~WorkerPool() {
  // Ask every worker first, so that the waits below overlap.
  for (const auto& worker : workers_) worker->item->stop(false);
  workers_.clear();
}

int WorkerPool::start(ThreadableItemInterfaceCreator& creator, int threads, const boost::any& param) {
  const std::size_t count = std::min(taskCount_, static_cast<std::size_t>(std::max(threads, 0)));
  int accepted = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto worker = std::make_unique<Worker>();
    worker->pool = this;
    worker->item = creator.create(worker.get());
    if (worker->item->start(param, -1) == 0) ++accepted;
    workers_.push_back(std::move(worker));
  }
  return accepted;
}

bool WorkerPool::isActive() {
  // Waiting before running: a queued worker becomes a running one between the two
  // questions, and asked the other way round it would be seen as neither (the launcher
  // then failed the run's points as if no thread could be made).
  return std::any_of(workers_.begin(), workers_.end(),
                     [](const auto& worker) { return worker->item->isWaiting() || worker->item->isRunning(); });
}

std::size_t WorkerPool::untakenCount() const { return taskCount_ - std::min(next_.load(), taskCount_); }
