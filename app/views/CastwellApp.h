#pragma once

#include <memory>

#include <QObject>

#include "views/FilePush.h"
#include "views/GlobalData.h"
#include "views/PlayerCaller.h"
#include "views/PlayerDiscovery.h"

class QQmlContext;

namespace Castwell {

class AppShell;
class ControlView;
class MultiWindowsSeamraPlayerControlView;
class OrvixPlayerControlView;
class PlayerListView;
class PlayerPassword;
class PlayerSettingView;
class Toast;
struct Platform;

/// Every view of the app, wired together over one platform: what the window shows and what the
/// tests drive. The views live as long as this object.
class CastwellApp : public QObject {
  Q_OBJECT

 public:
  struct Parts {
    ProbeFactory Probes = LanfindProbes();
    FilePush Push = ChannelFilePush();
  };

  CastwellApp(Platform& platform, Parts parts, QObject* parent = nullptr);
  ~CastwellApp() override;

  /// Reads the password and shows the first screen.
  void Start();
  /// Names each view for the window's QML.
  void Expose(QQmlContext& context);

  GlobalData& Global() { return m_global; }
  AppShell& Shell() { return *m_shell; }
  Toast& Tips() { return *m_toast; }
  PlayerListView& List() { return *m_list; }
  PlayerPassword& Password() { return *m_password; }
  ControlView& Control() { return *m_control; }
  OrvixPlayerControlView& Single() { return *m_single; }
  MultiWindowsSeamraPlayerControlView& Multi() { return *m_multi; }
  PlayerSettingView& Setting() { return *m_setting; }

 private:
  Platform& m_platform;
  GlobalData m_global;
  PlayerCaller m_caller;
  std::unique_ptr<Toast> m_toast;
  std::unique_ptr<PlayerPassword> m_password;
  std::unique_ptr<OrvixPlayerControlView> m_single;
  std::unique_ptr<MultiWindowsSeamraPlayerControlView> m_multi;
  std::unique_ptr<ControlView> m_control;
  std::unique_ptr<PlayerSettingView> m_setting;
  std::unique_ptr<PlayerListView> m_list;
  std::unique_ptr<AppShell> m_shell;
};

}  // namespace Castwell
