#pragma once
// A fixed set of thread items sharing a list of tasks: each worker takes the next task
// nobody has taken until none is left or it is asked to stop. The threads are made once,
// when the pool starts, however many tasks there are (a thread per task exhausted the
// system's threads on large scans and left their points uncalculated).

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <boost/any.hpp>

#include "Threads/IExecutable.h"

class ThreadableItemInterface;
class ThreadableItemInterfaceCreator;

class WorkerPool {
 public:
  // Runs task index on a worker's thread; stopRequested answers whether that worker is
  // asked to stop (the task should return soon after).
  using Task = std::function<void(std::size_t index, const boost::any& param, const std::function<bool()>& stopRequested)>;

  WorkerPool(std::size_t taskCount, Task task);
  // Stops the workers and waits for them (queued ones are dropped).
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Makes min(threads, tasks) workers through creator and starts them; returns how many
  // were accepted, running or queued for a free slot (a worker whose thread the system
  // refuses, now or when its slot comes, is logged by its item).
  int start(ThreadableItemInterfaceCreator& creator, int threads, const boost::any& param);
  // Workers whose thread has actually begun to run.
  int startedCount() const { return started_.load(); }
  // Whether a worker still runs or waits for a free slot.
  bool isActive();
  // Whether a worker holds a task: from just before it takes one until it has returned
  // from it. A task that reports itself done before it returns is not let go until then.
  bool holdsTask() const { return inTask_.load() != 0; }
  // Tasks no worker has taken: all of them when no thread could be made.
  std::size_t untakenCount() const;

 private:
  struct Worker : IExecutable {
    WorkerPool* pool = nullptr;
    ThreadableItemInterface* item = nullptr;
    ~Worker() override;
    int execute(boost::any param) override;
  };

  std::size_t taskCount_;
  Task task_;
  std::atomic<std::size_t> next_{0};
  std::atomic<int> started_{0};
  std::atomic<int> inTask_{0};
  std::vector<std::unique_ptr<Worker>> workers_;
};
