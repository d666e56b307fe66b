#pragma once
// The platform of the app's tests: a temporary data directory, the password in a file there, no
// browser and no network interfaces unless a test names some.

#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "platform/DebugLog.h"
#include "platform/FilePicker.h"
#include "platform/Platform.h"
#include "platform/SecretStore.h"
#include "platform/Settings.h"
#include "views/PlayerDiscovery.h"

namespace Castwell::Testing {

struct TestPlatform {
  QTemporaryDir Dir;
  DebugLog Log;
  Settings Store{Dir.path()};
  FileSecretStore Secrets{Dir.filePath(QStringLiteral("player-password"))};
  FilePicker Picker{Log};
  Platform Value;
  std::vector<QString> OpenedPages;
  bool QuitAsked = false;
  int ScreenKeptOn = 0;

  TestPlatform() {
    Value.settings = &Store;
    Value.secrets = &Secrets;
    Value.picker = &Picker;
    Value.log = &Log;
    Value.dataDir = Dir.path();
    Value.version = QStringLiteral("test");
    Value.ipv4Addresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
    Value.openPage = [this](const QString& path) { OpenedPages.push_back(path); };
    Value.keepScreenOn = [this] { ++ScreenKeptOn; };
    Value.quit = [this] { QuitAsked = true; };
  }
};

/// A probe that reports the given players as soon as it starts.
class ListedProbe : public PlayerProbe {
 public:
  ListedProbe(std::vector<FoundPlayer> players,
              const std::function<void(std::vector<FoundPlayer>)>& onUpdate) {
    onUpdate(std::move(players));
  }
};

/// Probes that find `players` on every local address.
inline ProbeFactory ProbesFinding(std::shared_ptr<std::vector<FoundPlayer>> players) {
  return [players](const std::string&, std::function<void(std::vector<FoundPlayer>)> onUpdate) {
    return std::make_unique<ListedProbe>(*players, onUpdate);
  };
}

}  // namespace Castwell::Testing
