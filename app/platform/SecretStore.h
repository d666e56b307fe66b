#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace Castwell {

class DebugLog;

/// Where the player password is kept. Answers come back on the UI thread, later or at once.
class SecretStore {
 public:
  using ReadHandler = std::function<void(std::optional<QString>)>;

  virtual ~SecretStore() = default;
  /// The stored secret, or none when nothing is stored or it cannot be read.
  virtual void Read(ReadHandler handler) = 0;
  virtual void Write(const QString& secret) = 0;
};

/// A file that only its owner may read or write. For machines without a secret store, and for
/// runs with a data directory of their own.
class FileSecretStore : public SecretStore {
 public:
  explicit FileSecretStore(QString path) : m_path(std::move(path)) {}

  void Read(ReadHandler handler) override { handler(ReadNow()); }
  void Write(const QString& secret) override;
  std::optional<QString> ReadNow() const;

 private:
  QString m_path;
};

/// The system's secret store; where the system has none, the owner-only file `fallbackPath`,
/// which the debug log then names as in use.
class KeychainSecretStore : public SecretStore {
 public:
  KeychainSecretStore(QString fallbackPath, DebugLog& log);

  void Read(ReadHandler handler) override;
  void Write(const QString& secret) override;

 private:
  void UseFallback(const QString& reason);

  FileSecretStore m_fallback;
  DebugLog& m_log;
  bool m_useFallback = false;
};

}  // namespace Castwell
