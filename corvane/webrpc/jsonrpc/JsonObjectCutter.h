#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace Corvane {

/// Cuts complete top-level JSON objects out of a byte stream that TCP joins and splits at will
/// (what a connection with the pass-through adapter receives). Bytes that begin, after white
/// space, with anything but "{" while no object is pending are handed on whole, as one text.
/// What an object holds (strings with braces and escapes included) is followed exactly; an
/// object longer than the limit is dropped with the bytes received so far. Safe to use from any
/// thread; one stream per cutter.
class JsonObjectCutter {
 public:
  explicit JsonObjectCutter(size_t maxSize) : m_maxSize(maxSize) {}

  /// Appends `bytes` and returns every text now complete, in order.
  std::vector<std::string> Feed(std::span<const uint8_t> bytes);
  /// True while part of an object waits for its end.
  bool Pending() const;

  /// The texts of one received message. Without a cutter, or when no object is pending and the
  /// bytes do not begin one, the message is one whole text (`Streamed` false); otherwise the
  /// bytes go to the cutter and the texts are the objects it completed.
  struct Texts {
    bool Streamed = false;
    std::vector<std::string> Items;
  };
  static Texts Cut(JsonObjectCutter* cutter, std::span<const uint8_t> bytes);

 private:
  void Scan(std::vector<std::string>& texts);
  void Reset();

  mutable std::mutex m_mutex;
  size_t m_maxSize;
  std::string m_buffer;
  size_t m_scanned = 0;  // bytes of m_buffer already followed
  int m_depth = 0;
  bool m_inString = false;
  bool m_escape = false;
  bool m_discarding = false;  // inside an object that is too long to keep
};

}  // namespace Corvane
