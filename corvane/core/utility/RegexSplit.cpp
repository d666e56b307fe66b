// Split at a regular expression (StringExtension.h), apart because of what <regex> costs to build.

// g++ 12 reports a false "may be used uninitialized" inside <regex> when optimising with the
// sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <regex>

#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

std::vector<std::string> Split(std::string_view text, std::string_view pattern) {
  std::regex expression;
  try {
    expression.assign(pattern.begin(), pattern.end());
  } catch (const std::regex_error& error) {
    throw ArgumentException(error.what(), "pattern");
  }
  std::vector<std::string> pieces;
  size_t pieceStart = 0;
  using Matches = std::regex_iterator<std::string_view::const_iterator>;
  for (Matches match(text.begin(), text.end(), expression), end; match != end; ++match) {
    const auto matchStart = static_cast<size_t>(match->position());
    pieces.emplace_back(text.substr(pieceStart, matchStart - pieceStart));
    pieceStart = matchStart + static_cast<size_t>(match->length());
  }
  pieces.emplace_back(text.substr(pieceStart));
  return pieces;
}

}  // namespace Corvane
