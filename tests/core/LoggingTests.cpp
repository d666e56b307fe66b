/*
 * Checks loggers from the level mask down to the bytes in log files. Small helpers do the
 * groundwork: a logger that keeps its entries in memory, one that throws, a reader that strips the
 * time from a line, and a guard that makes file writes fail. Single loggers and their shortcuts
 * come first, then groups that pass a line on to several loggers, then asynchronous logging, and
 * last the console and file output. The file tests write below temporary folders and look for the
 * day's folder by the local date. The root given to the first FileLogger holds for the whole
 * process, so one test covers everything about it.
 */
#include <corvane/core/Exceptions.h>
#include <corvane/core/logging/ConsoleLogger.h>
#include <corvane/core/logging/EasyLogger.h>
#include <corvane/core/logging/FileLogger.h>
#include <corvane/core/logging/LogFileWriter.h>
#include <corvane/core/logging/LogLine.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/logging/LoggerGroupOf.h>
#include <corvane/core/reflection/TypeName.h>

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ExceptionSupport.h"
#include "core/FileTestSupport.h"

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// One logged call in comparable form. Sources compare by address, and an exception is reduced to
// whether there was one, since two exception_ptrs are equal only when they refer to the same
// exception object.
struct Entry {
  LogType Level;
  const void* Source;
  std::string Message;
  bool HasException;
  bool operator==(const Entry&) const = default;
};

class RecordingLogger : public LoggerBase {
 public:
  // Returns a copy made under the lock, so a test can look at it while other threads go on
  // logging.
  std::vector<Entry> Entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
  }

 protected:
  void WriteLog(LogType logType, const void* source, const std::string& message,
                const std::exception_ptr& exception) override {
    // Group and pool tests reach this from other threads; push_back may move the whole vector, so
    // it needs the same lock as Entries.
    std::lock_guard lock(m_mutex);
    m_entries.push_back({logType, source, message, exception != nullptr});
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<Entry> m_entries;
};

/// A logger that breaks the rule and lets its failure out of Log.
class ThrowingLog : public ILog {
 public:
  LogType GetLogType() const override { return LoggerBase::All; }
  void SetLogType(LogType) override {}
  void Log(LogType, const void*, const std::string&, std::exception_ptr) override {
    throw InvalidOperationException("logger broke");
  }
};

// Makes the exception_ptr without a throw in the test itself.
std::exception_ptr Failure(const std::string& message) {
  return std::make_exception_ptr(InvalidOperationException(message));
}

// Name of the day's log folder, brackets included, in local time. tm counts years from 1900 and
// months from 0, so tm_year 125, tm_mon 0 and tm_mday 9 give "[2025-01-09]".
std::string Today() {
  time_t clock = time(nullptr);
  tm local{};
  localtime_r(&clock, &local);
  return fmt::format("[{:04}-{:02}-{:02}]", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

/// What follows the time in a whole log line ("yyyy-MM-dd HH:mm:ss ffff | "), without the line end;
/// empty when the line has another shape.
std::string AfterTime(const std::string& line) {
  const std::string shape = "dddd-dd-dd dd:dd:dd dddd | ";
  // Past this check the line has at least one character more than the shape, so the indexing below
  // stays inside it and the unsigned subtraction at the end can't wrap.
  if (line.size() <= shape.size() || !line.ends_with('\n')) return {};
  for (size_t i = 0; i < shape.size(); ++i) {
    bool digit = line[i] >= '0' && line[i] <= '9';
    if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return {};
  }
  // The shape is 27 characters long. A 43-character line that ends in "Warning | hello\n" gives
  // substr(27, 15), which is "Warning | hello".
  return line.substr(shape.size(), line.size() - shape.size() - 1);
}

/// Makes writes past `bytes` fail with EFBIG while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    // SIGXFSZ ends the process by default; only when it is ignored does the write return an error.
    // It must be ignored before the limit drops.
    m_savedAction = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges. Both the limit and the signal action belong to the whole
    // process, so writes on other threads are held to them too.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the constructor in reverse: the limit goes up first, so no write can meet the low limit
  // with the signal's old action back in place.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_savedAction);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_saved{};
  void (*m_savedAction)(int) = SIG_DFL;
};

}  // namespace

TEST(Logger, MaskDecidesWhichLevelsAreWritten) {
  struct Case {
    LogType Mask;
    LogType Level;
    bool Written;
  };
  // With a combined level every bit must be in the mask: Warning|Error passes a mask of
  // Warning|Error but not one of Warning alone. One shared bit is not enough.
  const LogType warningOrError = LogType::Warning | LogType::Error;
  const Case cases[] = {
      {LoggerBase::All, LogType::Trace, true}, {LoggerBase::All, LogType::Debug, true},
      {LoggerBase::All, LogType::Info, true},  {LoggerBase::All, LogType::Warning, true},
      {LoggerBase::All, LogType::Error, true}, {LoggerBase::All, LogType::Critical, true},
      {warningOrError, LogType::Info, false},  {warningOrError, LogType::Error, true},
      {warningOrError, warningOrError, true},  {LogType::Warning, warningOrError, false},
  };
  for (const auto& c : cases) {
    RecordingLogger logger;
    logger.SetLogType(c.Mask);
    logger.Log(c.Level, nullptr, "line", nullptr);
    EXPECT_EQ(logger.Entries().size(), c.Written ? 1u : 0u)
        << static_cast<int>(c.Mask) << " " << static_cast<int>(c.Level);
  }
}

TEST(Logger, LinesCarryTimeLevelMessageAndException) {
  std::vector<std::string> lines;
  // The callback gets the finished line with its line end, which AfterTime insists on.
  EasyLogger logger([&](const std::string& line) { lines.push_back(line); });
  Warning(logger, "hello");
  logger.Log(LogType::Error, nullptr, "failed", Failure("boom"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(AfterTime(lines[0]), "Warning | hello") << lines[0];
  // The exception follows the message as one more " | " part, on the same line.
  EXPECT_EQ(AfterTime(lines[1]), "Error | failed | 【异常消息】：boom【堆栈】：") << lines[1];

  EXPECT_EQ(LogTypeName(LogType::Critical), "Critical");
  EXPECT_EQ(LogTypeName(LogType::Warning | LogType::Error), "Warning, Error");
  EXPECT_EQ(LogTypeName(LogType::None), "None");
  // A value that matches no named level is printed as its number, not as an empty name.
  EXPECT_EQ(LogTypeName(static_cast<LogType>(64)), "64");
}

TEST(Logger, EasyLoggerPassesRawValuesAndSwallowsItsCallbacksFailures) {
  std::vector<Entry> seen;
  // A callback with four parameters gets the values as they were logged, with no time or level
  // text put in. The one-parameter form further down gets a formatted line.
  EasyLogger raw(
      [&](LogType level, const void* source, const std::string& message, const std::exception_ptr& e) {
        seen.push_back({level, source, message, e != nullptr});
      });
  int source = 0;
  // Without a message of its own, the shortcut logs the exception's text, "bad", at Error level.
  Exception(raw, &source, Failure("bad"));
  EXPECT_EQ(seen, (std::vector<Entry>{{LogType::Error, &source, "bad", true}}));

  EasyLogger throwing([](const std::string&) { throw InvalidOperationException("callback broke"); });
  EXPECT_NO_THROW(Info(throwing, "ignored"));
}

TEST(Logger, ShortcutsLogAtTheirLevels) {
  int source = 0;
  auto failure = Failure("oops");
  RecordingLogger logger;
  Trace(logger, "t");
  Debug(logger, "d");
  Info(logger, "i");
  Info(logger, &source, "is");
  Warning(logger, "w");
  Warning(logger, &source, "ws");
  Error(logger, "e");
  Error(logger, &source, "es");
  Critical(logger, "c");
  Exception(logger, failure);
  Exception(logger, &source, failure);
  // Same order as the calls above. Shortcuts without a source log nullptr, and both Exception
  // forms come out as Error with the exception's text as message.
  std::vector<Entry> expected{
      {LogType::Trace, nullptr, "t", false},    {LogType::Debug, nullptr, "d", false},
      {LogType::Info, nullptr, "i", false},     {LogType::Info, &source, "is", false},
      {LogType::Warning, nullptr, "w", false},  {LogType::Warning, &source, "ws", false},
      {LogType::Error, nullptr, "e", false},    {LogType::Error, &source, "es", false},
      {LogType::Critical, nullptr, "c", false}, {LogType::Error, nullptr, "oops", true},
      {LogType::Error, &source, "oops", true},
  };
  EXPECT_EQ(logger.Entries(), expected);
}

TEST(LoggerGroup, AThrowingLoggerCostsTheOthersNothing) {
  auto recording = std::make_shared<RecordingLogger>();
  LoggerGroup group;
  // The failing logger goes in first: a group that stopped at the first exception, going in order
  // of adding, would leave the recording logger empty.
  group.AddLogger(std::make_shared<ThrowingLog>());
  group.AddLogger(recording);
  int source = 0;
  EXPECT_NO_THROW(Error(group, &source, "line"));
  EXPECT_EQ(recording->Entries(), (std::vector<Entry>{{LogType::Error, &source, "line", false}}));
}

TEST(LoggerGroup, TypedShortcutsReachOnlyLoggersOfThatType) {
  auto recording = std::make_shared<RecordingLogger>();
  std::vector<std::string> easyLines;
  auto easy = std::make_shared<EasyLogger>([&](const std::string& line) { easyLines.push_back(line); });
  LoggerGroupOf group(recording, easy);
  EXPECT_EQ(group.Logs(), (std::vector<std::shared_ptr<ILog>>{recording, easy}));

  // The template argument picks the logger inside the group, so this line must not show up in
  // easyLines, nor the next one in the recording logger.
  Warning<RecordingLogger>(group, "typed");
  Exception<EasyLogger>(group, Failure("only easy"));
  EXPECT_EQ(recording->Entries(), (std::vector<Entry>{{LogType::Warning, nullptr, "typed", false}}));
  EXPECT_EQ(easyLines.size(), 1u);

  // The typed form looks for members of a group. A plain logger is not searched, even when it is
  // itself of the type asked for, and nothing is written.
  RecordingLogger plain;
  Warning<RecordingLogger>(plain, "not a group");
  EXPECT_TRUE(plain.Entries().empty());

  // This is a different object, yet it is refused because the group already has a RecordingLogger
  // added without a name. Under a name of its own, such as "extra" in the next test, a second one
  // of the type is accepted.
  EXPECT_THROW(group.AddLogger(std::make_shared<RecordingLogger>()), ArgumentException);
  EXPECT_TRUE(group.RemoveLogger(*recording));
  Info(group, "after removal");
  EXPECT_EQ(recording->Entries().size(), 1u);
  // One line from the typed Exception and one from Info after the removal; the recording logger
  // still has just its first.
  EXPECT_EQ(easyLines.size(), 2u);
}

TEST(LoggerGroup, LoggersComeAndGoWhileOthersLog) {
  auto recording = std::make_shared<RecordingLogger>();
  LoggerGroup group;
  group.AddLogger(recording);
  std::atomic<bool> done{false};
  std::thread changer([&] {
    for (int i = 0; i < 200; ++i) {
      // The name is free again in each round because the previous round removed it.
      group.AddLogger("extra", std::make_shared<RecordingLogger>());
      group.RemoveLogger(std::string("extra"));
    }
    done = true;
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 3; ++t) {
    writers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) Info(group, "line");
    });
  }
  for (auto& writer : writers) writer.join();
  changer.join();
  EXPECT_TRUE(done);
  // Three writers with 200 lines each. The logger that was there throughout must miss none and get
  // none twice, however often its neighbour came and went.
  EXPECT_EQ(recording->Entries().size(), 600u);
}

TEST(Logger, LogAsyncWritesACopyOnThePool) {
  RecordingLogger logger;
  std::string message = "async";
  auto task = logger.LogAsync(LogType::Info, nullptr, message, nullptr);
  // Changed before the task is waited for: if the task referred to the caller's string, the entry
  // could read "changed".
  message = "changed";
  // The logger lives on the stack, so the task has to finish before the test reads the entries or
  // returns.
  task.Get();
  EXPECT_EQ(logger.Entries(), (std::vector<Entry>{{LogType::Info, nullptr, "async", false}}));
}

TEST(Logger, LogAsyncKeepsASharedLoggerAliveUntilItsLineIsWritten) {
  // Shared by the test and the logger, and signalled both ways: writing tells the test that
  // WriteLog was entered, open lets WriteLog return.
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool writing = false;
    bool open = false;
  };
  class GatedLogger : public LoggerBase {
   public:
    explicit GatedLogger(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}

   protected:
    void WriteLog(LogType, const void*, const std::string&, const std::exception_ptr&) override {
      std::unique_lock lock(m_gate->mutex);
      m_gate->writing = true;
      m_gate->changed.notify_all();
      // The wait releases the mutex, which the test needs to set open.
      m_gate->changed.wait(lock, [&] { return m_gate->open; });
    }

   private:
    std::shared_ptr<Gate> m_gate;
  };

  auto gate = std::make_shared<Gate>();
  auto logger = std::make_shared<GatedLogger>(gate);
  std::weak_ptr<GatedLogger> weak = logger;
  auto task = logger->LogAsync(LogType::Info, nullptr, "late", nullptr);
  {
    std::unique_lock lock(gate->mutex);
    // The predicate is checked before sleeping, so it doesn't matter if WriteLog signalled first.
    gate->changed.wait(lock, [&] { return gate->writing; });
  }
  // Drops the test's only owning reference while WriteLog is still blocked; from here on only the
  // pending call can keep the logger alive.
  logger.reset();
  EXPECT_FALSE(weak.expired());
  {
    std::lock_guard lock(gate->mutex);
    gate->open = true;
    gate->changed.notify_all();
  }
  task.Get();
  // Polled rather than checked once, since the pool may let go of its reference a moment after the
  // task counts as finished.
  EXPECT_TRUE(WaitUntil([&] { return weak.expired(); }));
}

TEST(ConsoleLogger, ColoursWarningAndErrorLevelsOnlyOnATerminal) {
  // A pseudo-terminal pair: the logger writes to one end as to a real terminal, and the test reads
  // what arrived at the other.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no terminal";
  int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  std::FILE* output = ::fdopen(terminal, "w");
  {
    ConsoleLogger logger(output);
    Warning(logger, "w");
    Error(logger, "e");
    Critical(logger, "c");
  }
  std::string text;
  // A read may return only part of the output, so it is gathered until the last message is in. The
  // search is case-sensitive, so "| Critical" doesn't end it early. The poll's time limit turns
  // missing output into a failure instead of a hang.
  while (text.find("| c") == std::string::npos) {
    pollfd ready{master, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 5000), 1) << text;
    char chunk[512];
    ssize_t count = ::read(master, chunk, sizeof chunk);
    ASSERT_GT(count, 0);
    text.append(chunk, static_cast<size_t>(count));
  }
  // Closes the terminal's descriptor as well, which fdopen handed to the stream.
  std::fclose(output);
  ::close(master);
  // The escape codes enclose just the level name. Pieces are searched for, not whole lines,
  // because a terminal may turn the line end into "\r\n".
  EXPECT_NE(text.find("| \x1b[33mWarning\x1b[0m | w"), std::string::npos) << text;
  EXPECT_NE(text.find("| \x1b[31mError\x1b[0m | e"), std::string::npos) << text;
  EXPECT_NE(text.find("| Critical | c"), std::string::npos) << text;

  std::FILE* file = std::tmpfile();
  ConsoleLogger(file).Log(LogType::Warning, nullptr, "plain", nullptr);
  // A stream must be repositioned between writing and reading; this also flushes what is still
  // buffered.
  std::rewind(file);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  std::fclose(file);
  EXPECT_EQ(AfterTime(line), "Warning | plain") << line;
}

TEST(LogFileWriter, NumbersFilesFromTheLowestFreeAndRollsOverPastTheLimit) {
  TempFolder folder;
  auto pool = FilePool::Create();
  auto day = folder / "logs" / Today();
  {
    // Limit of 10 bytes: the first print brings the file to 10, which is not past it, so "a" still
    // goes there and makes 11. Only then does "b" start 0001.log.
    LogFileWriter writer(folder / "logs", pool, 10);
    writer.Print("0123456789");  // exactly at the limit: the file stays open
    writer.Print("a");
    writer.Print("b");
  }
  EXPECT_EQ(ReadText(day / "0000.log"), "0123456789a");
  EXPECT_EQ(ReadText(day / "0001.log"), "b");

  // Empty files still occupy their numbers, so a new writer goes on to 0002.log.
  WriteText(day / "0000.log", "");
  WriteText(day / "0001.log", "");
  LogFileWriter writer(folder / "logs", pool);
  EXPECT_EQ(LogFileWriter::kRollOverBytes, 1048576);
  writer.Print("next");
  EXPECT_EQ(ReadText(day / "0002.log"), "next");
}

TEST(LogFileWriter, AFailedLineIsLostAndTheNextStartsANewFile) {
  TempFolder folder;
  auto pool = FilePool::Create();
  auto day = folder / "logs" / Today();
  LogFileWriter writer(folder / "logs", pool);
  writer.Print("first\n");
  {
    // The limit is the file's present size, 6 bytes, so any byte added to it is refused. The
    // brackets end the limit before the third line is printed.
    FileSizeLimit limit(ReadText(day / "0000.log").size());  // the next write fails
    writer.Print("lost\n");
  }
  writer.Print("third\n");
  EXPECT_EQ(ReadText(day / "0000.log"), "first\n");
  EXPECT_EQ(ReadText(day / "0001.log"), "third\n");
}

TEST(LogFileWriter, KeepsItsFileOpenThroughQuietSpells) {
  TempFolder folder;
  // With no access timeout, a file that nobody holds is let go at the next sweep, so a quiet spell
  // lasts only milliseconds here.
  auto pool = FilePool::Create({.SweepInterval = 5ms, .AccessTimeout = 0ms});
  auto day = folder / "logs" / Today();
  LogFileWriter writer(folder / "logs", pool);
  writer.Print("before\n");

  auto marker = folder / "marker.txt";
  WriteText(marker, "m");
  // The returned storage is not kept, so the marker's count falls to 0 once a sweep drops it. That
  // proves the pool was swept while the log file sat idle.
  pool->GetFileStorageForRead(marker);
  ASSERT_TRUE(WaitUntil([&] { return pool->GetReferenceCount(marker) == 0; }));  // a sweep has run
  writer.Print("after\n");
  EXPECT_EQ(ReadText(day / "0000.log"), "before\nafter\n");
  EXPECT_FALSE(fs::exists(day / "0001.log"));
}

TEST(FileLogger, AllFileLoggersShareTheFirstRoot) {
  static TempFolder root;  // the process keeps this root for good
  auto console = std::make_shared<RecordingLogger>();
  auto file = std::make_shared<FileLogger>(root.Path());
  // Passes its own type name to the base, which is what the error message for a different root
  // begins with.
  struct AuditLogger : FileLogger {
    explicit AuditLogger(const fs::path& rootPath) : FileLogger(rootPath, TypeDisplayName<AuditLogger>()) {}
  };
  // A further logger on the same root is allowed; only a different root is refused.
  EXPECT_NO_THROW(FileLogger{root.Path()});
  EXPECT_NO_THROW(AuditLogger{root.Path()});
  EXPECT_EQ(MessageOf<CorvaneException>([&] { FileLogger other(root / "elsewhere"); }),
            "FileLogger无法指向不同的根路径。");
  EXPECT_EQ(MessageOf<CorvaneException>([&] { AuditLogger other(root / "elsewhere"); }),
            "AuditLogger无法指向不同的根路径。");

  LoggerGroupOf group(console, file);
  int source = 0;
  Error(group, &source, "to both");
  EXPECT_EQ(console->Entries(), (std::vector<Entry>{{LogType::Error, &source, "to both", false}}));
  std::string written = ReadText(root / "logs" / Today() / "0000.log");
  // The search starts before the closing line end: in "x\ny\n" it finds the one at index 1 and
  // leaves "y\n". With a single line rfind gives npos, and npos + 1 wraps to 0, which takes the
  // whole text.
  std::string lastLine = written.substr(written.rfind('\n', written.size() - 2) + 1);
  EXPECT_EQ(AfterTime(lastLine), "Error | to both") << written;
}
