/*
 * Watches a directory tree through inotify and reports changes to the handlers it was given. Start
 * sets up the descriptors and the initial watches, then launches a thread that waits in Run, reads
 * batches of events and passes each to Handle, which sorts them into overflow, directory and file
 * changes. Watches maps each descriptor back to its path, since an event carries only a descriptor
 * and a name. Dispose wakes the thread through an eventfd and waits for it, unless it is called on
 * that thread.
 */
#include <corvane/http/static/DirectoryWatcher.h>

#include <fnmatch.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace Corvane::detail {
namespace fs = std::filesystem;
namespace {

constexpr uint32_t kDirectoryMask =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_ONLYDIR;
constexpr size_t kEventBufferSize = size_t{64} * 1024;

// Uses symlink_status, so a symbolic link to a directory does not count; this keeps WatchTree from
// following links out of the tree or round in a loop.
bool IsRealDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error));
}

}  // namespace

struct DirectoryWatcher::State {
  fs::path Root;
  std::string Filter;
  Events Handlers;
  int Inotify = -1;
  int Wake = -1;
  // Start fills the map before the thread exists, so it needs no lock.
  std::map<int, fs::path> Watches;  // watch descriptor to directory; the watcher thread only
  std::thread Thread;
  std::once_flag Stopped;

  ~State() {
    if (Inotify >= 0) ::close(Inotify);
    if (Wake >= 0) ::close(Wake);
  }

  bool Matches(const std::string& name) const {
    // "*.*" stands for every name here, including one without a dot such as "LICENSE", which
    // fnmatch would reject.
    if (Filter.empty() || Filter == "*.*" || Filter == "*") return true;
    return ::fnmatch(Filter.c_str(), name.c_str(), 0) == 0;
  }

  // Watches `directory` and every real directory below it.
  void WatchTree(const fs::path& directory) {
    const int descriptor = ::inotify_add_watch(Inotify, directory.c_str(), kDirectoryMask);
    // A directory that cannot be watched, for instance because it has just vanished, is skipped
    // together with its subtree.
    if (descriptor < 0) return;
    // inotify returns the same descriptor for a directory already watched, so this also updates
    // the path of one that was moved.
    Watches[descriptor] = directory;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
      if (IsRealDirectory(it->path())) WatchTree(it->path());
    }
  }

  void UnwatchTree(const fs::path& directory) {
    for (auto it = Watches.begin(); it != Watches.end();) {
      // With directory "/a/b", the watch "/a/b/c" gives "c" and "/a/b" itself gives ".", so both
      // go; "/a/bc" gives "../bc" and stays.
      const auto relative = it->second.lexically_relative(directory);
      if (!relative.empty() && *relative.begin() != "..") {
        ::inotify_rm_watch(Inotify, it->first);
        it = Watches.erase(it);
      } else {
        ++it;
      }
    }
  }

  // After an overflow, events are lost and new subdirectories may have been missed, so the watches
  // are rebuilt from Root before the handler is told.
  void Rewatch() {
    for (const auto& [descriptor, directory] : Watches) ::inotify_rm_watch(Inotify, descriptor);
    Watches.clear();
    WatchTree(Root);
  }

  void Handle(const inotify_event& event, const std::string& name) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      Rewatch();
      if (Handlers.Overflowed) Handlers.Overflowed();
      return;
    }
    if ((event.mask & IN_IGNORED) != 0) {
      Watches.erase(event.wd);
      return;
    }
    auto found = Watches.find(event.wd);
    // Events for descriptors already dropped from the map end here, as do those about a watched
    // directory itself, which carry no name.
    if (found == Watches.end() || name.empty()) return;
    const fs::path path = found->second / name;
    if ((event.mask & IN_ISDIR) != 0) {
      HandleDirectory(event.mask, path);
    } else if (Matches(name)) {
      HandleFile(event.mask, path);
    }
  }

  void HandleDirectory(uint32_t mask, const fs::path& path) {
    if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
      // Watching starts before the handler runs, so a file written while the handler looks through
      // the directory still raises an event.
      WatchTree(path);
      if (Handlers.DirectoryAppeared) Handlers.DirectoryAppeared(path);
    } else if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
      UnwatchTree(path);
      if (Handlers.DirectoryRemoved) Handlers.DirectoryRemoved(path);
    }
  }

  void HandleFile(uint32_t mask, const fs::path& path) {
    // IN_CREATE is ignored for files: a new file is reported when its writer closes it, not while
    // it is still empty or half written.
    if ((mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0) {
      if (Handlers.FileChanged) Handlers.FileChanged(path);
    } else if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
      if (Handlers.FileRemoved) Handlers.FileRemoved(path);
    }
  }

  void Run() {
    std::array<pollfd, 2> polls{pollfd{Inotify, POLLIN, 0}, pollfd{Wake, POLLIN, 0}};
    alignas(inotify_event) static thread_local std::array<char, kEventBufferSize> buffer;
    for (;;) {
      if (::poll(polls.data(), polls.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Checked before inotify, so a stop wins over pending events; the eventfd is never read and
      // therefore stays signalled.
      if ((polls[1].revents & POLLIN) != 0) return;
      const ssize_t count = ::read(Inotify, buffer.data(), buffer.size());
      if (count <= 0) {
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return;
      }
      for (ssize_t at = 0; at < count;) {
        inotify_event event{};
        std::memcpy(&event, buffer.data() + at, sizeof(event));
        const auto* name = buffer.data() + at + sizeof(inotify_event);
        HandleEvent(event, name);
        // Records vary in length: a 16-byte header with len 16 moves the offset by 32. The name is
        // padded with zeros, which is why HandleEvent measures it with strnlen.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      }
    }
  }

  void HandleEvent(const inotify_event& event, const char* name) {
    try {
      Handle(event, std::string(name, ::strnlen(name, event.len)));
    } catch (...) {
      // A handler's failure must not end the watching of the folder.
    }
  }

  void Stop() {
    std::call_once(Stopped, [this] {
      const uint64_t one = 1;
      [[maybe_unused]] auto written = ::write(Wake, &one, sizeof(one));
      if (!Thread.joinable()) return;
      // A handler may stop the watcher from the watcher thread, which cannot join itself; once
      // detached, it finishes the batch already read and leaves at the next poll.
      if (Thread.get_id() == std::this_thread::get_id()) {
        Thread.detach();
      } else {
        Thread.join();
      }
    });
  }
};

// Returns null if the root is not a real directory, a descriptor cannot be created or the root
// cannot be watched; the State destructor then closes whatever was opened.
std::unique_ptr<DirectoryWatcher> DirectoryWatcher::Start(const fs::path& root, std::string filter,
                                                          Events events) {
  if (!IsRealDirectory(root)) return nullptr;
  auto state = std::make_shared<State>();
  state->Root = root;
  state->Filter = std::move(filter);
  state->Handlers = std::move(events);
  state->Inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  state->Wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->Inotify < 0 || state->Wake < 0) return nullptr;
  state->WatchTree(root);
  if (state->Watches.empty()) return nullptr;
  // The thread holds the state, so a watcher stopped from its own thread ends safely.
  state->Thread = std::thread([state] { state->Run(); });
  return std::unique_ptr<DirectoryWatcher>(new DirectoryWatcher(state));
}

DirectoryWatcher::DirectoryWatcher(std::shared_ptr<State> state) : m_state(std::move(state)) {}

DirectoryWatcher::~DirectoryWatcher() {
  Dispose();
}

void DirectoryWatcher::Dispose() {
  if (m_state) m_state->Stop();
}

}  // namespace Corvane::detail
