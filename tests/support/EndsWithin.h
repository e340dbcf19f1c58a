// Work that must end: a loop or a read that never ends fails its test by an
// assertion within seconds, not by the harness's time-out much later.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace ranvel::testing {

// Runs `work` on a thread of its own and gives what it gave; `what` names it
// in the failure. A thread that is still running after `limit` cannot be
// stopped, so the test program then ends at once, after the failure has
// been printed.
template <class Work>
auto EndsWithin(std::chrono::milliseconds limit, const std::string& what, Work work)
    -> decltype(work()) {
  using Result = decltype(work());
  std::promise<Result> promise;
  std::future<Result> result = promise.get_future();
  std::thread runner([&promise, &work] {
    try {
      if constexpr (std::is_void_v<Result>) {
        work();
        promise.set_value();
      } else {
        promise.set_value(work());
      }
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  });
  if (result.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << what << " did not end within " << limit.count() << " ms";
    std::fflush(stdout);
    std::fflush(stderr);
    runner.detach();
    std::_Exit(1);
  }
  runner.join();
  return result.get();
}

}  // namespace ranvel::testing
