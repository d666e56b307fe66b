#pragma once

#include <QObject>
#include <QString>

namespace Castwell {

class SecretStore;
class Settings;
struct GlobalData;

/// The password dialog and the password's life: read at start-up from the secret store (the
/// default password when none that is not blank is stored), changed only by accepting the
/// dialog. The password is never logged. UI thread only.
class PlayerPassword : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ Shown NOTIFY shownChanged)
  Q_PROPERTY(QString storedText READ StoredText NOTIFY shownChanged)

 public:
  PlayerPassword(GlobalData& global, Settings& settings, SecretStore& secrets, QObject* parent = nullptr);

  /// Reads the stored password into GlobalData.
  void Load();

  bool Shown() const { return m_shown; }
  /// What the input field starts with: the stored value, empty when none is stored.
  QString StoredText() const { return m_stored; }

  Q_INVOKABLE void Open();
  Q_INVOKABLE void Enter(const QString& text);
  Q_INVOKABLE void Close();

 signals:
  void shownChanged();
  /// The accepted password, after it was stored.
  void entered(const QString& password);

 private:
  GlobalData& m_global;
  Settings& m_settings;
  SecretStore& m_secrets;
  QString m_stored;
  bool m_shown = false;
};

}  // namespace Castwell
