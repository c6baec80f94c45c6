// A call on a FIFO that no program writes to, for tests that what opens
// files never waits for a writer.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace saver_test {

template <typename Result>
struct FifoCall {
  Result result{};
  bool neededAWriter = false;  // the call waited until a writer came
};

// Runs the call while nothing writes to the FIFO at the path. Should the
// call wait in an open of it, a writer comes after a while (and for every
// later open), so that the test fails instead of hanging.
template <typename Call>
auto CallOnFifoWithoutAWriter(const std::string& path, Call call) {
  std::mutex mutex;
  std::condition_variable changed;
  bool returned = false;
  FifoCall<decltype(call())> outcome;
  std::thread rescuer([&] {
    std::unique_lock lock(mutex);
    auto patience = std::chrono::seconds(10);
    while (!changed.wait_for(lock, patience, [&] { return returned; })) {
      // Succeeds only while a reader waits in its open, and lets it go.
      const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) {
        outcome.neededAWriter = true;
        ::close(writer);
      }
      patience = std::chrono::seconds(1);
    }
  });
  auto result = call();
  {
    std::lock_guard lock(mutex);
    outcome.result = result;
    returned = true;
  }
  changed.notify_one();
  rescuer.join();
  return outcome;
}

}  // namespace saver_test
