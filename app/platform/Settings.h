#pragma once

#include <memory>

#include <QSettings>
#include <QString>

namespace Castwell {

/// The platform's key-value store of integers and texts. With a data directory the values live in
/// a file there; otherwise in the user's settings of the app. UI thread only.
class Settings {
 public:
  /// `dataDir` empty: the user's settings.
  explicit Settings(const QString& dataDir);
  virtual ~Settings() = default;

  virtual int Int(const QString& key, int fallback = 0) const;
  virtual void SetInt(const QString& key, int value);
  virtual QString Text(const QString& key, const QString& fallback = {}) const;
  virtual void SetText(const QString& key, const QString& value);
  /// Writes the values to storage now.
  virtual void Sync();

  /// The password that stands whenever none was entered: the setting "DefaultPlayerPassword",
  /// whose own default is the build's.
  QString DefaultPassword() const;
  /// Scheme and host of the maker's web site; empty when the build names none.
  QString SiteAddress() const;

 private:
  std::unique_ptr<QSettings> m_settings;
};

}  // namespace Castwell
