#include "views/AppShell.h"

#include <corvane/core/GlobalEnvironment.h>

#include "platform/DebugLog.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "views/BaseView.h"

namespace Castwell {

AppShell::AppShell(Platform& platform, BaseView& defaultView, QList<BaseView*> topViews, QObject* parent)
    : QObject(parent), m_platform(platform), m_defaultView(defaultView), m_topViews(std::move(topViews)) {
  // The views create Corvane objects only once shown, so the switch holds for every one of them.
  Corvane::GlobalEnvironment::SetOptimizedPlatforms(Corvane::OptimizedPlatforms::EngineHost);
}

void AppShell::Start() {
  if (m_platform.settings->Int(QString::fromUtf8(kConsentKey)) == 1) return EnterMain();
  m_consentShown = true;
  emit changed();
}

QString AppShell::Version() const {
  return QStringLiteral("Castwell Version ") + m_platform.version;
}

void AppShell::Agree() {
  m_platform.settings->SetInt(QString::fromUtf8(kConsentKey), 1);
  m_platform.settings->Sync();
  m_consentShown = false;
  emit changed();
  EnterMain();
}

void AppShell::Disagree() {
  m_platform.quit();
}

void AppShell::OpenPage(const QString& path) {
  m_platform.openPage(path);
}

void AppShell::EnterMain() {
  if (m_platform.keepScreenOn) m_platform.keepScreenOn();
  m_platform.log->SetPopupVisible(false);
  ShowDefaultView();
}

void AppShell::ShowDefaultView() {
  for (BaseView* view : m_topViews) view->Hide();
  m_defaultView.Show();
}

void AppShell::ShowMainPanel() {
  m_aboutShown = false;
  emit changed();
}

void AppShell::ShowAboutPanel() {
  m_aboutShown = true;
  emit changed();
}

void AppShell::LogoPressed() {
  m_logoPress.start();
}

void AppShell::LogoReleased(qint64 heldMs) {
  if (heldMs < 0) heldMs = m_logoPress.isValid() ? m_logoPress.elapsed() : 0;
  m_logoPress.invalidate();
  if (heldMs > kConsoleSwitchMs) m_platform.log->TogglePopup();
}

}  // namespace Castwell
