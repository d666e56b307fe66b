#include "views/ControlView.h"

#include <QPointer>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcClient.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/interfaces/ClientExtension.h>

#include <app/proxy/PlayerState.h>
#include <app/views/model/Tools.h>
#include "platform/DebugLog.h"
#include "views/GlobalData.h"
#include "views/MultiWindowsSeamraPlayerControlView.h"
#include "views/OrvixPlayerControlView.h"
#include "views/PlayerCaller.h"
#include "views/Toast.h"

namespace Castwell {

namespace {

using Client = Corvane::TcpCorvaneRpcClient;

const char* const kRefusedToken = "Token不受理";

void Release(const std::shared_ptr<Client>& client, Corvane::EventToken token) {
  if (!client) return;
  client->Disconnected().Remove(token);
  Corvane::SafeClose(*client, "Close主动断开");
  Corvane::TryShutdown(*client);
  Corvane::SafeDispose(client.get());
}

enum class Edition { Single, Multi, Unknown };

Edition EditionOf(std::string type) {
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (type == "multiwindowsseamraplayer") return Edition::Multi;
  if (type == "orvixplayer" || type == "seamraplayer" || type == "tapwellplayer") return Edition::Single;
  return Edition::Unknown;
}

}  // namespace

ControlView::ControlView(GlobalData& global, PlayerCaller& caller, Toast& toast, DebugLog& log,
                         OrvixPlayerControlView& single, MultiWindowsSeamraPlayerControlView& multi,
                         QObject* parent)
    : BaseView(parent),
      m_global(global),
      m_caller(caller),
      m_toast(toast),
      m_log(log),
      m_single(single),
      m_multi(multi) {}

ControlView::~ControlView() {
  ReleaseClient();
}

void ControlView::OnShown() {
  m_single.Hide();
  m_multi.Hide();
  const unsigned attempt = ++m_attempt;
  if (m_client && m_client->IsHandshaked()) {
    ShowControlView(attempt);
    return;
  }
  Run(attempt);
}

QCoro::Task<> ControlView::Run(unsigned attempt) {
  if (m_global.address.empty()) {
    Fail(attempt, QStringLiteral("目标播放器地址为空"));
    co_return;
  }
  const std::string address = Tools::DecimalIPHost(m_global.address);
  const std::string password = m_global.password;
  SetWaiting(true);
  m_deviceName = QString::fromStdString(m_global.hostName);
  emit deviceNameChanged();
  ReleaseClient();

  // The disconnect handler runs on a network thread under the client's lock: it only posts.
  QPointer<ControlView> self(this);
  const unsigned connection = ++m_connection;
  auto onDisconnect = [self, connection](Corvane::ITcpClientBase&, Corvane::DisconnectEventArgs& e) {
    const QString message = QString::fromStdString(e.Message);
    QMetaObject::invokeMethod(
        self.data(),
        [self, connection, message] {
          if (self) self->OnDisconnected(connection, message);
        },
        Qt::QueuedConnection);
  };
  auto client = std::make_shared<Client>();
  const Corvane::EventToken token = client->Disconnected().Add(onDisconnect);
  std::function<void()> job = [client, address, password] {
    auto config = std::make_shared<Corvane::CorvaneConfig>();
    Corvane::SetVerifyToken(Corvane::SetRemoteIPHost(*config, address), password);
    client->Setup(config);
    client->Connect(kConnectTimeout);
  };
  const CallOutcome<void> outcome = co_await m_caller.Run<void>(*this, job);

  if (attempt != m_attempt || !Shown()) {
    Release(client, token);
    co_return;
  }
  if (!outcome.Error.empty()) {
    Release(client, token);
    m_log.Error(QString::fromStdString(outcome.Error));
    Fail(attempt, outcome.Error == kRefusedToken ? QStringLiteral("无法连接播放器，密码错误")
                                                 : QStringLiteral("无法连接播放器"));
    co_return;
  }
  if (!client->IsHandshaked()) {
    Release(client, token);
    Fail(attempt, QStringLiteral("无法连接播放器"));
    co_return;
  }
  m_client = client;
  m_disconnectToken = token;
  m_global.rpcClient = client;
  co_await ShowControlView(attempt);
}

QCoro::Task<> ControlView::ShowControlView(unsigned attempt) {
  SetWaiting(true);
  auto client = m_client;
  std::function<std::optional<std::string>()> job = [client] { return RpcProxy::GetPlayerType(*client); };
  const auto outcome = co_await m_caller.Run<std::optional<std::string>>(*this, job);
  if (attempt != m_attempt || !Shown()) co_return;
  if (outcome.CutOff) co_return;  // the disconnect brings its own toast and return
  if (!outcome.Ok() || !outcome.Value || !outcome.Value->has_value()) {
    m_log.Error(QStringLiteral("读取播放器类型失败：") + QString::fromStdString(outcome.Error));
    Fail(attempt, QStringLiteral("无法连接播放器"));
    co_return;
  }
  switch (EditionOf(**outcome.Value)) {
    case Edition::Multi:
      SetSettingsButtonShown(false);
      m_multi.Show();
      break;
    case Edition::Single:
      SetSettingsButtonShown(true);
      m_single.Show();
      break;
    case Edition::Unknown:
      break;
  }
  SetWaiting(false);
  emit settled();
}

void ControlView::Fail(unsigned attempt, const QString& message) {
  m_toast.ShowMessage(message, Toast::kLong, [this, attempt] {
    if (attempt == m_attempt) BackToServerListPanel();
  });
  emit settled();
}

void ControlView::OnDisconnected(unsigned connection, const QString& message) {
  if (connection != m_connection || !m_client) return;
  m_toast.ShowMessage(QStringLiteral("播放器断开连接:") + message, Toast::kLong, [this, connection] {
    if (connection == m_connection && m_client) BackToServerListPanel();
  });
}

void ControlView::BackToServerListPanel() {
  ++m_attempt;
  m_single.Hide();
  m_multi.Hide();
  SetWaiting(false);
  ReleaseClient();
  Hide();
  emit leaveRequested();
}

void ControlView::OpenSettings() {
  if (!m_client || !m_settingsButtonShown) return;
  ++m_attempt;
  m_single.Hide();
  Hide();
  emit settingsRequested();
}

void ControlView::ReleaseClient() {
  auto client = std::move(m_client);
  m_client.reset();
  Release(client, m_disconnectToken);
  m_disconnectToken = {};
  ++m_connection;
}

void ControlView::SetWaiting(bool waiting) {
  if (waiting == m_waiting) return;
  m_waiting = waiting;
  emit waitingChanged();
}

void ControlView::SetSettingsButtonShown(bool shown) {
  if (shown == m_settingsButtonShown) return;
  m_settingsButtonShown = shown;
  emit settingsButtonShownChanged();
}

}  // namespace Castwell
