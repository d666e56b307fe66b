#pragma once

#include <memory>
#include <string>

#include <QString>

#include <qcoro/qcorotask.h>

#include "views/BaseView.h"
#include "views/MediaButtonModel.h"
#include "views/PlayerCaller.h"

namespace Corvane {
class TcpCorvaneRpcClient;
}

namespace Castwell {

class DebugLog;
class Toast;
struct GlobalData;

/// What both control views share: the state label, the media buttons, the wait overlay and the
/// commands, each followed by a state refresh. Calls go through the caller, off the UI thread; a
/// refresh that ends after the view was hidden changes nothing.
class PlayerControlBase : public BaseView {
  Q_OBJECT
  Q_PROPERTY(QString stateText READ StateText NOTIFY stateTextChanged)
  Q_PROPERTY(bool busy READ Busy NOTIFY busyChanged)
  Q_PROPERTY(QObject* media READ MediaObject CONSTANT)

 public:
  static constexpr const char* kRestingState = "当前状态";

  PlayerControlBase(GlobalData& global, PlayerCaller& caller, Toast& toast, DebugLog& log,
                    QObject* parent = nullptr);

  QString StateText() const { return m_stateText; }
  bool Busy() const { return m_busy > 0; }
  MediaButtonModel& Media() { return m_media; }
  QObject* MediaObject() { return &m_media; }

  /// Sends one command, then refreshes the state; a failed command only reaches the debug log.
  Q_INVOKABLE void Send(const QString& command);

 signals:
  void stateTextChanged();
  void busyChanged();
  /// A refresh or command has ended (for tests and the window's scroll position).
  void settled();

 protected:
  void OnShown() override;
  void OnHidden() override;

  using TextOutcome = CallOutcome<std::optional<std::string>>;
  enum class Reading { DeviceState, MediaList };

  QCoro::Task<> SendToPlayer(std::string command, bool refresh);
  /// Reads from the player; the device state after the state delay, with the overlay up. None
  /// when there is no client, the view was left meanwhile or the connection ended.
  QCoro::Task<std::optional<TextOutcome>> Read(Reading what);
  virtual QCoro::Task<> RefreshPlayerState() = 0;
  virtual QCoro::Task<> RefreshMediaList() = 0;
  virtual void ResetState() {}

  void SetStateText(const QString& text);
  void BeginBusy();
  void EndBusy();

  GlobalData& m_global;
  PlayerCaller& m_caller;
  Toast& m_toast;
  DebugLog& m_log;
  MediaButtonModel m_media;

 private:
  QString m_stateText;
  int m_busy = 0;
};

}  // namespace Castwell
