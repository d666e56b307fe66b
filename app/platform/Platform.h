#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>

namespace Castwell {

class DebugLog;
class FilePicker;
class SecretStore;
class Settings;

/// What differs by device, gathered so that tests can hand the views their own. The app's main
/// builds the desktop one from its command line.
struct Platform {
  Settings* settings = nullptr;
  SecretStore* secrets = nullptr;
  FilePicker* picker = nullptr;
  DebugLog* log = nullptr;
  /// The app's persistent data directory.
  QString dataDir;
  /// Every IPv4 unicast address of every interface that has one, in the system's order.
  std::function<std::vector<std::string>()> ipv4Addresses;
  /// Opens a page of the maker's site (a path such as "/help/castwell.html") in the browser.
  std::function<void(const QString& path)> openPage;
  /// Keeps the screen from sleeping where the platform allows it.
  std::function<void()> keepScreenOn;
  /// Leaves the app.
  std::function<void()> quit;
  /// The app's version text.
  QString version;
};

/// The IPv4 unicast addresses of the system's interfaces, in the order the system lists them;
/// only `only` when it is not empty.
std::vector<std::string> LocalIpv4Addresses(const std::string& only = {});

}  // namespace Castwell
