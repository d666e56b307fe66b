/*
 * Wraps a QSettings whose backing store is chosen once, in the constructor, and looks up the app's
 * default password and site address through Text.
 */
#include "platform/Settings.h"

#include <QDir>

#include <app/proxy/PlayerDefaults.h>

#ifndef CASTWELL_SITE_ADDRESS
#define CASTWELL_SITE_ADDRESS ""
#endif

namespace Castwell {

Settings::Settings(const QString& dataDir) {
  if (dataDir.isEmpty()) {
    m_settings = std::make_unique<QSettings>(QStringLiteral("Castwell"), QStringLiteral("Castwell"));
  } else {
    m_settings = std::make_unique<QSettings>(QDir(dataDir).filePath(QStringLiteral("settings.ini")),
                                             QSettings::IniFormat);
  }
}

int Settings::Int(const QString& key, int fallback) const {
  bool ok = false;
  // A missing key gives an invalid QVariant, whose toInt clears ok just as a text like abc does,
  // so both end in the fallback; the text 12 gives 12.
  int value = m_settings->value(key).toInt(&ok);
  return ok ? value : fallback;
}

void Settings::SetInt(const QString& key, int value) {
  m_settings->setValue(key, value);
}

QString Settings::Text(const QString& key, const QString& fallback) const {
  // The fallback covers a missing key only; a stored empty text is returned as it is.
  return m_settings->value(key, fallback).toString();
}

void Settings::SetText(const QString& key, const QString& value) {
  m_settings->setValue(key, value);
}

void Settings::Sync() {
  m_settings->sync();
}

QString Settings::DefaultPassword() const {
  return Text(QStringLiteral("DefaultPlayerPassword"), QString::fromStdString(DefaultPlayerPassword()));
}

QString Settings::SiteAddress() const {
  return Text(QStringLiteral("SiteAddress"), QStringLiteral(CASTWELL_SITE_ADDRESS));
}

}  // namespace Castwell
