#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <QString>

#include <qcoro/qcorotask.h>

#include <corvane/sockets/Event.h>

#include "views/BaseView.h"

namespace Corvane {
class TcpCorvaneRpcClient;
}

namespace Castwell {

class DebugLog;
class MultiWindowsSeamraPlayerControlView;
class OrvixPlayerControlView;
class PlayerCaller;
class Toast;
struct GlobalData;

/// The connection to the chosen player: connects with the password off the UI thread, publishes
/// the client in GlobalData once it is admitted, asks the player type and shows the control view
/// of its edition. Every failure is a toast followed by a return to the player list; a disconnect
/// is the same. Each connect attempt has a number, and toasts and disconnects of an attempt that
/// is over are ignored. Leaving for the settings page keeps the client; BackToServerListPanel
/// releases it.
class ControlView : public BaseView {
  Q_OBJECT
  Q_PROPERTY(QString deviceName READ DeviceName NOTIFY deviceNameChanged)
  Q_PROPERTY(bool waiting READ Waiting NOTIFY waitingChanged)
  Q_PROPERTY(bool settingsButtonShown READ SettingsButtonShown NOTIFY settingsButtonShownChanged)

 public:
  static constexpr std::chrono::milliseconds kConnectTimeout{3000};

  ControlView(GlobalData& global, PlayerCaller& caller, Toast& toast, DebugLog& log,
              OrvixPlayerControlView& single, MultiWindowsSeamraPlayerControlView& multi,
              QObject* parent = nullptr);
  ~ControlView() override;

  QString DeviceName() const { return m_deviceName; }
  bool Waiting() const { return m_waiting; }
  bool SettingsButtonShown() const { return m_settingsButtonShown; }

  /// Leaves the player: hides the control views, releases the client and asks for the list.
  Q_INVOKABLE void BackToServerListPanel();
  /// Goes to the settings page, keeping the connection.
  Q_INVOKABLE void OpenSettings();

 signals:
  void deviceNameChanged();
  void waitingChanged();
  void settingsButtonShownChanged();
  /// The shell shows the player list.
  void leaveRequested();
  /// The shell shows the settings page.
  void settingsRequested();
  /// A connect sequence has ended, with a control view or without.
  void settled();

 protected:
  void OnShown() override;

 private:
  QCoro::Task<> Run(unsigned attempt);
  QCoro::Task<> ShowControlView(unsigned attempt);
  /// A 3 s failure toast whose return to the list happens only if `attempt` is still current.
  void Fail(unsigned attempt, const QString& message);
  void OnDisconnected(unsigned connection, const QString& message);
  void ReleaseClient();
  void SetWaiting(bool waiting);
  void SetSettingsButtonShown(bool shown);

  GlobalData& m_global;
  PlayerCaller& m_caller;
  Toast& m_toast;
  DebugLog& m_log;
  OrvixPlayerControlView& m_single;
  MultiWindowsSeamraPlayerControlView& m_multi;
  std::shared_ptr<Corvane::TcpCorvaneRpcClient> m_client;
  Corvane::EventToken m_disconnectToken;
  unsigned m_attempt = 0;
  /// Counts the clients made, so that a disconnect of a client already released is ignored.
  unsigned m_connection = 0;
  QString m_deviceName;
  bool m_waiting = false;
  bool m_settingsButtonShown = false;
};

}  // namespace Castwell
