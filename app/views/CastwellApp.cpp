#include "views/CastwellApp.h"

#include <QQmlContext>

#include "platform/DebugLog.h"
#include "platform/FilePicker.h"
#include "platform/Platform.h"
#include "views/AppShell.h"
#include "views/ControlView.h"
#include "views/MultiWindowsSeamraPlayerControlView.h"
#include "views/OrvixPlayerControlView.h"
#include "views/PlayerListView.h"
#include "views/PlayerPassword.h"
#include "views/PlayerSettingView.h"
#include "views/Toast.h"

namespace Castwell {

CastwellApp::CastwellApp(Platform& platform, Parts parts, QObject* parent)
    : QObject(parent),
      m_platform(platform),
      m_toast(std::make_unique<Toast>(*platform.log)),
      m_password(std::make_unique<PlayerPassword>(m_global, *platform.settings, *platform.secrets)),
      m_single(std::make_unique<OrvixPlayerControlView>(m_global, m_caller, *m_toast, *platform.log)),
      m_multi(
          std::make_unique<MultiWindowsSeamraPlayerControlView>(m_global, m_caller, *m_toast, *platform.log)),
      m_control(
          std::make_unique<ControlView>(m_global, m_caller, *m_toast, *platform.log, *m_single, *m_multi)),
      m_setting(std::make_unique<PlayerSettingView>(m_global, m_caller, *m_toast, *platform.log,
                                                    *platform.picker, std::move(parts.Push))),
      m_list(std::make_unique<PlayerListView>(m_global, platform, *m_toast, std::move(parts.Probes))),
      m_shell(std::make_unique<AppShell>(platform, *m_list,
                                         QList<BaseView*>{m_list.get(), m_control.get(), m_setting.get()})) {
  connect(m_list.get(), &PlayerListView::playerChosen, this, [this] {
    m_list->Hide();
    m_control->Show();
  });
  connect(m_control.get(), &ControlView::leaveRequested, this, [this] { m_shell->ShowDefaultView(); });
  connect(m_control.get(), &ControlView::settingsRequested, this, [this] { m_setting->Show(); });
  connect(m_setting.get(), &PlayerSettingView::backRequested, this, [this] { m_control->Show(); });
}

CastwellApp::~CastwellApp() {
  // The connection goes first, so no disconnect reaches a view being destroyed.
  m_control.reset();
  m_global.rpcClient.reset();
}

void CastwellApp::Start() {
  m_password->Load();
  m_shell->Start();
}

void CastwellApp::Expose(QQmlContext& context) {
  context.setContextProperty(QStringLiteral("shell"), m_shell.get());
  context.setContextProperty(QStringLiteral("toast"), m_toast.get());
  context.setContextProperty(QStringLiteral("playerList"), m_list.get());
  context.setContextProperty(QStringLiteral("password"), m_password.get());
  context.setContextProperty(QStringLiteral("connection"), m_control.get());
  context.setContextProperty(QStringLiteral("singleControl"), m_single.get());
  context.setContextProperty(QStringLiteral("multiControl"), m_multi.get());
  context.setContextProperty(QStringLiteral("settingsPage"), m_setting.get());
  context.setContextProperty(QStringLiteral("debugLog"), m_platform.log);
  context.setContextProperty(QStringLiteral("filePicker"), m_platform.picker);
}

}  // namespace Castwell
