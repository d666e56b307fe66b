/*
 * Appends log lines to a file that is opened on demand and closed once it has grown past the
 * limit. Print drives the cycle: it makes the day's folder, opens a file if none is held, writes,
 * then checks the length. An exception in any of these steps closes the file.
 */
#include <corvane/core/logging/LogFileWriter.h>

#include <fmt/format.h>
#include <time.h>

#include <chrono>

#include <corvane/core/DisposableObject.h>

namespace Corvane {

namespace {

std::string DayFolderName() {
  time_t clock = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  tm local{};
  localtime_r(&clock, &local);
  return fmt::format("[{:04}-{:02}-{:02}]", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace

LogFileWriter::LogFileWriter(std::filesystem::path folder, std::shared_ptr<FilePool> pool,
                             int64_t rollOverBytes)
    : m_folder(std::move(folder)), m_pool(std::move(pool)), m_rollOverBytes(rollOverBytes) {}

void LogFileWriter::Print(std::string_view line) noexcept {
  try {
    // After midnight this makes the new day's folder while lines still go to the file already
    // open.
    auto dayFolder = m_folder / DayFolderName();
    std::filesystem::create_directories(dayFolder);
    if (!m_writer) OpenFile(dayFolder);
    m_writer->Write(std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
    // Checked after the write, so a line is never split between files; a file of exactly the limit
    // stays open for one more line.
    if (m_writer->GetFileStorage()->Length() > m_rollOverBytes) CloseFile();
  } catch (...) {
    CloseFile();
  }
}

void LogFileWriter::OpenFile(const std::filesystem::path& dayFolder) {
  // Takes the first gap: with 0000.log and 0002.log present, it picks 0001.log.
  for (uint32_t number = 0;; ++number) {
    auto path = dayFolder / fmt::format("{:04}.log", number);
    if (std::filesystem::exists(path)) continue;
    m_writer = m_pool->GetWriter(path);
    // Another process may have created the file since the check; add to it, never overwrite.
    m_writer->SeekToEnd();
    return;
  }
}

void LogFileWriter::CloseFile() noexcept {
  SafeDispose(m_writer.get());
  m_writer.reset();
}

}  // namespace Corvane
