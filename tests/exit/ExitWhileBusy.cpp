// A program that leaves timers, pool work, a delayed run, a pooled file and a file logger alive
// when main returns. It must exit with 0 and promptly.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include <corvane/core/WorkerPool.h>
#include <corvane/core/files/FilePool.h>
#include <corvane/core/logging/FileLogger.h>
#include <corvane/core/tasks/EasyTask.h>
#include <corvane/core/tasks/SingleTimer.h>

using namespace Corvane;
using namespace std::chrono_literals;

int main() {
  auto folder = std::filesystem::temp_directory_path() / ("corvane-exit-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);

  static auto* timer = new SingleTimer(10ms, [] { std::this_thread::sleep_for(1ms); });
  static auto* writer = FilePool::Default().GetWriter(folder / "held.bin").release();
  writer->Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("data"), 4));
  static auto* logger = new FileLogger(folder);
  logger->Log(LogType::Info, nullptr, "still open at exit", nullptr);
  for (int i = 0; i < 8; ++i) RunOnPool([] { std::this_thread::sleep_for(60s); });
  EasyTask::DelayRun(60s, [] { std::puts("too late"); });
  std::this_thread::sleep_for(50ms);  // let the timer tick and the pool start its threads
  std::printf("exiting with %zu pool threads\n", WorkerPool::Default().ThreadCount());
  (void)timer;
  return 0;
}
