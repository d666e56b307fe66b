#include <corvane/http/adapters/HttpFramingRules.h>

#include <corvane/http/messages/HttpText.h>

namespace Corvane::detail {

std::optional<std::string> LastTransferCoding(const std::string& value) {
  std::optional<std::string> last;
  for (const auto piece : HttpText::Split(value, ',')) {
    const auto coding = HttpText::Trim(piece);
    if (!coding.empty()) last = HttpText::ToLower(coding);
  }
  return last;
}

}  // namespace Corvane::detail
