#pragma once

#include <optional>

#include <QDBusConnection>
#include <QObject>

namespace Castwell {

class DebugLog;

/// Keeps the desktop's screen saver, and with it the screen's sleep, away while the app runs: it
/// asks the desktop's screen-saver service on the session bus to hold off, and lets go when it is
/// destroyed (the bus also drops the hold when the process ends). A desktop without a session bus
/// or without that service cannot be asked; the debug log then names the reason and nothing else
/// happens. UI thread only.
class ScreenKeeper : public QObject {
  Q_OBJECT

 public:
  /// The desktop's session bus; none when this session has none to offer.
  static std::optional<QDBusConnection> SessionBus();

  ScreenKeeper(DebugLog& log, std::optional<QDBusConnection> bus, QObject* parent = nullptr);
  ~ScreenKeeper() override;

  /// Asks for the screen to stay on; the answer arrives later and is logged. Repeated asks while
  /// a hold stands or is being asked for do nothing.
  void KeepOn();
  /// Whether the desktop granted the hold.
  bool Holding() const { return m_cookie.has_value(); }

 signals:
  /// The desktop has answered the ask, either way.
  void answered();

 private:
  DebugLog& m_log;
  std::optional<QDBusConnection> m_bus;
  std::optional<uint> m_cookie;
  bool m_asked = false;
};

}  // namespace Castwell
