/*
 * Cuts the text after "=" of a range header at "," and each piece at "-", and turns the pieces
 * into Start and Length pairs. GetRange takes the front of what GetRanges finds.
 */
#include <corvane/http/messages/HttpRange.h>

#include <algorithm>

#include <corvane/http/messages/HttpText.h>

namespace Corvane {

std::vector<HttpRange> HttpRange::GetRanges(std::string_view rangeStr, int64_t size) {
  std::vector<HttpRange> ranges;
  const auto parts = HttpText::Split(rangeStr, '=');
  if (parts.size() != 2 || parts[1].empty()) return ranges;
  for (const auto piece : HttpText::Split(parts[1], ',')) {
    const auto bounds = HttpText::Split(piece, '-');
    if (bounds.size() != 2) continue;
    const auto first = HttpText::Trim(bounds[0]);
    const auto last = HttpText::Trim(bounds[1]);
    if (first.empty()) {
      const auto suffix = HttpText::ParseDecimal(last);
      if (!suffix) continue;
      // A missing first bound means the last bytes: "-200" of 1000 bytes gives Start 800 and
      // Length 200.
      ranges.push_back({size - *suffix, *suffix});
      continue;
    }
    const auto start = HttpText::ParseDecimal(first);
    if (!start) continue;
    if (last.empty()) {
      ranges.push_back({*start, std::max<int64_t>(size - *start, 0)});
      continue;
    }
    const auto end = HttpText::ParseDecimal(last);
    if (!end || *end < *start) continue;
    // Both bounds are inclusive, hence the 1: "0-499" gives Length 500, and "5-5" one byte.
    ranges.push_back({*start, *end - *start + 1});
  }
  return ranges;
}

std::optional<HttpRange> HttpRange::GetRange(std::string_view rangeStr, int64_t size) {
  auto ranges = GetRanges(rangeStr, size);
  if (ranges.empty()) return std::nullopt;
  return ranges.front();
}

}  // namespace Corvane
