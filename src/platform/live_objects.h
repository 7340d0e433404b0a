#pragma once
// The objects of one kind alive in this program, for what must reach every one of them as the
// program ends by a signal (its child processes, the folders they write into). Not for use
// outside src/platform.
#include <mutex>
#include <set>

namespace vellumark {

template <class T>
class LiveObjects {
 public:
  // The one set of T; never destroyed, as a signal may come while the program exits.
  static LiveObjects& all() {
    static LiveObjects* live = new LiveObjects;
    return *live;
  }

  void add(T* object) {
    std::lock_guard lock(mutex_);
    objects_.insert(object);
  }
  // Waits for a for_each under way, so that the object stays whole while that reaches it.
  void remove(T* object) {
    std::lock_guard lock(mutex_);
    objects_.erase(object);
  }
  // Calls `action` with each object, none of which can go meanwhile.
  template <class Action>
  void for_each(Action action) {
    std::lock_guard lock(mutex_);
    for (T* object : objects_) action(*object);
  }

 private:
  std::mutex mutex_;
  std::set<T*> objects_;
};

}  // namespace vellumark
