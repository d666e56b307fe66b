#pragma once

#include <functional>

#include <QObject>
#include <QString>

namespace Castwell {

class DebugLog;

/// The app's toast: every message the user must see passes here. Each message has its own timer,
/// so a later message replaces the text at once while the panel hides when an earlier message's
/// time is up; each then runs its own action. UI thread only.
class Toast : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ Shown NOTIFY changed)
  Q_PROPERTY(QString text READ Text NOTIFY changed)

 public:
  /// Input errors and failed saves of the player list.
  static constexpr double kShort = 1;
  /// Data and call errors.
  static constexpr double kMedium = 2;
  /// Connection errors, followed by a return to the player list.
  static constexpr double kLong = 3;

  explicit Toast(DebugLog& log, QObject* parent = nullptr) : QObject(parent), m_log(log) {}

  bool Shown() const { return m_shown; }
  QString Text() const { return m_text; }

  void ShowMessage(const QString& message, double seconds, std::function<void()> action = {});

 signals:
  void changed();

 private:
  DebugLog& m_log;
  bool m_shown = false;
  QString m_text;
};

}  // namespace Castwell
