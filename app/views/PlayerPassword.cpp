#include "views/PlayerPassword.h"

#include "platform/SecretStore.h"
#include "platform/Settings.h"
#include "views/GlobalData.h"

namespace Castwell {

PlayerPassword::PlayerPassword(GlobalData& global, Settings& settings, SecretStore& secrets, QObject* parent)
    : QObject(parent), m_global(global), m_settings(settings), m_secrets(secrets) {
  m_global.password = m_settings.DefaultPassword().toStdString();
}

void PlayerPassword::Load() {
  m_secrets.Read([this](const std::optional<QString>& stored) {
    m_stored = stored.value_or(QString());
    const bool blank = m_stored.trimmed().isEmpty();
    m_global.password = (blank ? m_settings.DefaultPassword() : m_stored).toStdString();
  });
}

void PlayerPassword::Open() {
  m_shown = true;
  emit shownChanged();
}

void PlayerPassword::Enter(const QString& text) {
  const QString accepted = text.trimmed().isEmpty() ? m_settings.DefaultPassword() : text;
  m_secrets.Write(accepted);
  m_stored = accepted;
  m_global.password = accepted.toStdString();
  emit entered(accepted);
  Close();
}

void PlayerPassword::Close() {
  m_shown = false;
  emit shownChanged();
}

}  // namespace Castwell
