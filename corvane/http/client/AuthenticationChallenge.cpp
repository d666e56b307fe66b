#include <corvane/http/client/AuthenticationChallenge.h>

#include <optional>
#include <vector>

#include <corvane/buffers/converters/BytesExtension.h>
#include <corvane/core/Exceptions.h>
#include <corvane/http/messages/HttpText.h>

namespace Corvane {

namespace {

constexpr const char* kUnsupported = "该凭证类型不支持";
constexpr const char* kBadParameter = "质询参数无效。";

struct Offered {
  std::string Scheme;
  std::vector<std::string_view> Parameters;
};

// Cuts a list of challenges: a piece whose first word has no "=" begins a new scheme.
std::vector<Offered> SplitChallenges(std::string_view value) {
  std::vector<Offered> offered;
  for (const auto raw : HttpText::SplitOutsideQuotes(value, ',')) {
    const auto piece = HttpText::Trim(raw);
    if (piece.empty()) continue;
    const size_t blank = piece.find_first_of(" \t");
    const auto head = piece.substr(0, blank);
    if (head.find('=') == std::string_view::npos) {
      offered.push_back({std::string(head), {}});
      if (blank != std::string_view::npos) {
        const auto rest = HttpText::Trim(piece.substr(blank));
        if (!rest.empty()) offered.back().Parameters.push_back(rest);
      }
    } else if (!offered.empty()) {
      offered.back().Parameters.push_back(piece);
    }
  }
  return offered;
}

}  // namespace

NetworkCredential::NetworkCredential(std::optional<std::string> username, std::string password,
                                     std::string domain, std::vector<std::string> roles)
    : m_password(std::move(password)), m_domain(std::move(domain)), m_roles(std::move(roles)) {
  if (!username) throw ArgumentNullException("username");
  if (username->empty()) throw ArgumentException("An empty string.", "username");
  m_username = std::move(*username);
}

AuthenticationChallenge::AuthenticationChallenge(std::string_view value, const NetworkCredential& credential,
                                                 uint32_t nonceCount) {
  Parse(value, credential);
  m_nonceCount = nonceCount;
}

void AuthenticationChallenge::Parse(std::string_view value, const NetworkCredential& credential) {
  std::optional<Offered> basic;
  for (auto& offered : SplitChallenges(value)) {
    if (HttpText::EqualsIgnoreCase(offered.Scheme, "basic")) {
      basic = std::move(offered);
      break;
    }
  }
  if (!basic) throw CorvaneException(kUnsupported);
  std::map<std::string, std::string> parameters;
  for (const auto piece : basic->Parameters) {
    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos || equals == 0) throw FormatException(kBadParameter);
    std::string name(HttpText::Trim(piece.substr(0, equals)));
    std::string text(HttpText::Unquote(HttpText::Trim(piece.substr(equals + 1))));
    if (!parameters.emplace(std::move(name), std::move(text)).second) throw FormatException(kBadParameter);
  }
  parameters.emplace("username", credential.Username());
  parameters.emplace("password", credential.Password());
  m_parameters = std::move(parameters);
  m_type = AuthenticationType::Basic;
}

std::string AuthenticationChallenge::ToString() const {
  if (m_type != AuthenticationType::Basic) throw CorvaneException(kUnsupported);
  return ToBasicString();
}

std::string AuthenticationChallenge::ToBasicString() const {
  const auto find = [&](const char* name) {
    const auto found = m_parameters.find(name);
    return found == m_parameters.end() ? std::string() : found->second;
  };
  const std::string pair = find("username") + ":" + find("password");
  return "Basic " + ToBase64(std::span(reinterpret_cast<const uint8_t*>(pair.data()), pair.size()));
}

}  // namespace Corvane
