#include <corvane/sockets/internal/WakeSignal.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace Corvane::detail {

WakeSignal::~WakeSignal() {
  if (m_fd >= 0) ::close(m_fd);
}

bool WakeSignal::Open() {
  m_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return m_fd >= 0;
}

void WakeSignal::Signal() const {
  const uint64_t one = 1;
  // Fails only when the counter is full, which keeps it readable all the same.
  [[maybe_unused]] ssize_t written = ::write(m_fd, &one, sizeof one);
}

void WakeSignal::Drain() const {
  uint64_t count = 0;
  // Empty already (EAGAIN) is as good.
  [[maybe_unused]] ssize_t read = ::read(m_fd, &count, sizeof count);
}

}  // namespace Corvane::detail
