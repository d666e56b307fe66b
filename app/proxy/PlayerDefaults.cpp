/*
 * Supplies the build's default password and puts it in place of a blank stored one.
 */
#include <app/proxy/PlayerDefaults.h>

#include <algorithm>
#include <cctype>

namespace Castwell {

const std::string& DefaultPlayerPassword() {
  static const std::string password = CASTWELL_DEFAULT_PASSWORD;
  return password;
}

std::string EffectivePlayerPassword(const std::string& stored) {
  // all_of is also true for an empty text; a text with any other character is returned with its
  // outer spaces.
  bool blank =
      std::all_of(stored.begin(), stored.end(), [](unsigned char c) { return std::isspace(c) != 0; });
  return blank ? DefaultPlayerPassword() : stored;
}

}  // namespace Castwell
