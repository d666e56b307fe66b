#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Corvane {

/// A user name and password, with a domain and roles; read-only once made.
class NetworkCredential {
 public:
  /// ArgumentNullException ("username") without a user name, ArgumentException
  /// "An empty string." ("username") for an empty one.
  NetworkCredential(std::optional<std::string> username, std::string password, std::string domain = {},
                    std::vector<std::string> roles = {});

  const std::string& Username() const { return m_username; }
  const std::string& Password() const { return m_password; }
  const std::string& Domain() const { return m_domain; }
  const std::vector<std::string>& Roles() const { return m_roles; }

 private:
  std::string m_username;
  std::string m_password;
  std::string m_domain;
  std::vector<std::string> m_roles;
};

}  // namespace Corvane
