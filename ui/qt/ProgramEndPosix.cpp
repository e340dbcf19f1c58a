/*
 * Turns a termination signal into an ordinary close of the window. The signal handler writes one
 * byte to a pipe; a notifier in the Qt event loop sees the other end become readable, empties it
 * and calls close() outside the handler, where Qt may be used. The pipe and the notifier are in
 * place before the handlers are installed, and the destructor puts the old handlers back before it
 * takes the notifier away.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <cerrno>

#include "platform/posix/UniqueFd.h"
#include "ui/qt/ProgramEnd.h"

namespace ranvel::ui {

namespace {

// SIGHUP comes when the terminal that started the program goes away. SIGQUIT
// keeps its default, a core for debugging.
constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

// The handler may only write to a pipe; the loop reads the other end.
int wakeFd = -1;

extern "C" void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // The write may change errno, and the signal can land between a failed call and the code that
  // reads its errno.
  [[maybe_unused]] const auto written = write(wakeFd, &byte, 1);
  errno = saved;
}

void MakeNonBlockingCloseOnExec(int fd) {
  // A blocking read end would hang the drain loop once the pipe is empty; a blocking write end
  // could hang the handler on a full one.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

}  // namespace

struct CloseOnTerminationSignals::Watch {
  platform::UniqueFd readEnd;
  platform::UniqueFd writeEnd;
  std::array<struct sigaction, kSignals.size()> previous{};
  std::unique_ptr<QSocketNotifier> notifier;
};

CloseOnTerminationSignals::CloseOnTerminationSignals(QWidget& window)
    : watch_(std::make_unique<Watch>()) {
  std::array<int, 2> ends{-1, -1};
  if (::pipe(ends.data()) != 0) return;
  watch_->readEnd = platform::UniqueFd(ends[0]);
  watch_->writeEnd = platform::UniqueFd(ends[1]);
  for (int fd : ends) MakeNonBlockingCloseOnExec(fd);
  wakeFd = watch_->writeEnd.get();

  const int readFd = watch_->readEnd.get();
  watch_->notifier = std::make_unique<QSocketNotifier>(readFd, QSocketNotifier::Read);
  QObject::connect(watch_->notifier.get(), &QSocketNotifier::activated, &window, [readFd, &window] {
    char bytes[16];
    // Signals in quick succession leave several bytes; draining them together gives one close.
    while (read(readFd, bytes, sizeof bytes) > 0) {
    }
    window.close();
  });

  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    sigaction(kSignals[i], &action, &watch_->previous[i]);
}

CloseOnTerminationSignals::~CloseOnTerminationSignals() {
  if (!watch_->readEnd.valid()) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    sigaction(kSignals[i], &watch_->previous[i], nullptr);
  watch_->notifier.reset();
  wakeFd = -1;
}

}  // namespace ranvel::ui
