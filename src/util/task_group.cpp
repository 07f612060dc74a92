/*
 * Runs each task on its own thread, dropping finished threads at the next spawn and joining the
 * rest on destruction.
 */
#include "util/task_group.hpp"

#include <atomic>
#include <memory>

namespace orvane {

TaskGroup::~TaskGroup() {
  std::list<Entry> tasks;
  {
    std::lock_guard lock(mu_);
    tasks.swap(tasks_);
  }
  tasks.clear();  // jthread joins
}

void TaskGroup::Spawn(std::function<void()> task) {
  reapFinished();
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mu_);
  tasks_.push_back({std::jthread([task = std::move(task), done] {
                      task();
                      *done = true;
                    }),
                    done});
}

void TaskGroup::reapFinished() {
  // Declared outside the lock's scope, so the joins come after unlocking.
  std::list<Entry> finished;
  {
    std::lock_guard lock(mu_);
    for (auto it = tasks_.begin(); it != tasks_.end();) {
      // Taken first, because splice moves the node into the other list.
      auto next = std::next(it);
      if (*it->done) finished.splice(finished.end(), tasks_, it);
      it = next;
    }
  }
}

}  // namespace orvane
