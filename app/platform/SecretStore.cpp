/*
 * Keeps one secret, either in an owner-only file or in the system's keychain with such a file as
 * fallback. Keychain calls run as jobs whose finished signal brings the result, so Read and Write
 * return before it is known. Once m_useFallback is set, later calls go straight to the file for
 * the rest of the object's life.
 */
#include "platform/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <qt6keychain/keychain.h>

#include "platform/DebugLog.h"

namespace Castwell {

namespace {

// Views over static text, so that nothing runs (or can throw) before main.
constexpr QLatin1String kService("Castwell");
constexpr QLatin1String kKey("PlayerPassword");

// Sorts read errors into those that turn the fallback on for good and those, such as a denied
// access, that send just that one read to the file.
bool NoStoreOnThisSystem(QKeychain::Error error) {
  return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
         error == QKeychain::OtherError;
}

}  // namespace

std::optional<QString> FileSecretStore::ReadNow() const {
  QFile file(m_path);
  // A file that cannot be opened gives none, while an existing empty file gives an empty text.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

void FileSecretStore::Write(const QString& secret) {
  QDir().mkpath(QFileInfo(m_path).absolutePath());
  // QSaveFile writes to a temporary file and commit renames it over the target, so a failed write
  // leaves the former secret in place.
  QSaveFile file(m_path);
  if (!file.open(QIODevice::WriteOnly)) return;
  // Narrow the permissions before the secret is written, so it is never readable by others.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(secret.toUtf8());
  file.commit();
  QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

KeychainSecretStore::KeychainSecretStore(QString fallbackPath, DebugLog& log)
    : m_fallback(std::move(fallbackPath)), m_log(log) {}

void KeychainSecretStore::UseFallback(const QString& reason) {
  // Several jobs may fail one after another; only the first switch is logged.
  if (!m_useFallback)
    m_log.Write(QStringLiteral("系统没有可用的密钥库（%1），密码保存在仅本人可读的文件中").arg(reason));
  m_useFallback = true;
}

void KeychainSecretStore::Read(ReadHandler handler) {
  if (m_useFallback) return m_fallback.Read(std::move(handler));
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setKey(kKey);
  QObject::connect(job, &QKeychain::Job::finished,
                   [this, handler = std::move(handler)](QKeychain::Job* done) {
                     auto* read = static_cast<QKeychain::ReadPasswordJob*>(done);
                     if (read->error() == QKeychain::NoError) return handler(read->textData());
                     // A missing entry is an answer, not a failure, so the fallback stays off.
                     if (read->error() == QKeychain::EntryNotFound) return handler(std::nullopt);
                     if (NoStoreOnThisSystem(read->error())) UseFallback(read->errorString());
                     m_fallback.Read(handler);
                   });
  job->start();
}

void KeychainSecretStore::Write(const QString& secret) {
  if (m_useFallback) return m_fallback.Write(secret);
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setKey(kKey);
  job->setTextData(secret);
  // The secret is captured by value because the job finishes after Write has returned, and any
  // failure still has to store it in the file.
  QObject::connect(job, &QKeychain::Job::finished, [this, secret](QKeychain::Job* done) {
    if (done->error() == QKeychain::NoError) return;
    UseFallback(done->errorString());
    m_fallback.Write(secret);
  });
  job->start();
}

}  // namespace Castwell
