#include "platform/ScreenKeeper.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/DebugLog.h"

namespace Castwell {

namespace {

// Views over static text, so that nothing runs (or can throw) before main.
constexpr QLatin1String kService("org.freedesktop.ScreenSaver");
constexpr QLatin1String kPath("/org/freedesktop/ScreenSaver");
constexpr QLatin1String kInterface("org.freedesktop.ScreenSaver");

QString CannotKeep(const QString& reason) {
  return QStringLiteral("无法保持屏幕常亮：") + reason;
}

QDBusMessage Call(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

std::optional<QDBusConnection> ScreenKeeper::SessionBus() {
  // Without an address the bus library would try to start a bus of its own, which helps nobody.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return std::nullopt;
  return QDBusConnection::sessionBus();
}

ScreenKeeper::ScreenKeeper(DebugLog& log, std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent), m_log(log), m_bus(std::move(bus)) {}

ScreenKeeper::~ScreenKeeper() {
  if (!m_cookie || !m_bus || !m_bus->isConnected()) return;
  QDBusMessage release = Call(QStringLiteral("UnInhibit"));
  release << *m_cookie;
  // Sent without waiting, as the app is ending; should it not arrive, the bus drops the hold of
  // a client that has gone.
  m_bus->send(release);
}

void ScreenKeeper::KeepOn() {
  if (m_asked) return;
  m_asked = true;
  if (!m_bus || !m_bus->isConnected()) {
    m_log.Write(CannotKeep(QStringLiteral("此桌面会话没有 D-Bus 会话总线")));
    emit answered();
    return;
  }
  QDBusMessage ask = Call(QStringLiteral("Inhibit"));
  ask << QStringLiteral("Castwell") << QStringLiteral("正在遥控播放器");
  auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(ask), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    const QDBusPendingReply<uint> reply = *done;
    if (reply.isError()) {
      m_log.Write(CannotKeep(QStringLiteral("桌面没有屏幕保护程序服务（%1）").arg(reply.error().message())));
    } else {
      m_cookie = reply.value();
      m_log.Write(QStringLiteral("已保持屏幕常亮"));
    }
    emit answered();
  });
}

}  // namespace Castwell
