#include "views/PlayerListView.h"

#include <QTimer>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/interfaces/ClientExtension.h>
#include <corvane/sockets/tcp/TcpClientBase.h>

#include <app/proxy/PlayerDefaults.h>

#include <app/views/model/Tools.h>
#include "platform/DebugLog.h"
#include "platform/Platform.h"
#include "views/GlobalData.h"
#include "views/Toast.h"

namespace Castwell {

namespace {

constexpr int kMaxParallelChecks = 32;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

/// A plain TCP connect to `address`; true when it succeeds within `timeout`.
bool Answers(const std::string& address, std::chrono::milliseconds timeout) {
  std::shared_ptr<Corvane::TcpClient> client;
  bool reachable = false;
  try {
    client = std::make_shared<Corvane::TcpClient>();
    auto config = std::make_shared<Corvane::CorvaneConfig>();
    Corvane::SetRemoteIPHost(*config, Tools::DecimalIPHost(address));
    client->Setup(config);
    client->Connect(timeout);
    reachable = true;
  } catch (...) {
    // Any failure leaves the lamp grey.
  }
  if (client) {
    Corvane::SafeClose(*client, "Close主动断开");
    Corvane::TryShutdown(*client);
    Corvane::SafeDispose(client.get());
  }
  return reachable;
}

}  // namespace

PlayerListView::PlayerListView(GlobalData& global, Platform& platform, Toast& toast, ProbeFactory probes,
                               QObject* parent, Timing timing)
    : BaseView(parent),
      m_global(global),
      m_platform(platform),
      m_toast(toast),
      m_probes(std::move(probes)),
      m_timing(timing),
      m_stored(platform.dataDir.toStdString()) {
  m_checks.setMaxThreadCount(kMaxParallelChecks);
  std::error_code error;
  std::filesystem::create_directories(platform.dataDir.toStdString(), error);
}

PlayerListView::~PlayerListView() {
  m_running.clear();
  m_checks.waitForDone();
}

void PlayerListView::OnShown() {
  m_global.hostName.clear();
  m_global.address.clear();
  ReleaseClient();
  if (!m_loaded) {
    m_loaded = true;
    LoadStoredPlayers();
  }
  StartCycle();
}

void PlayerListView::ReleaseClient() {
  auto client = std::move(m_global.rpcClient);
  m_global.rpcClient.reset();
  if (!client) return;
  try {
    Corvane::SafeDispose(client.get());
  } catch (const std::exception& error) {
    m_platform.log->Write(QString::fromUtf8(error.what()));
  }
}

void PlayerListView::LoadStoredPlayers() {
  try {
    const Model::StoredPlayersRead read = m_stored.Read();
    for (const Model::StoredPlayer& player : read.Players) m_rows.Append(player.Name, player.Host, true);
    if (read.Failure) m_platform.log->Error(QStringLiteral("读取 PlayerList.json 失败：") + Q(*read.Failure));
  } catch (const std::exception& error) {
    m_platform.log->Error(QStringLiteral("读取 PlayerList.json 失败：") + QString::fromUtf8(error.what()));
  }
}

void PlayerListView::RefreshItems() {
  StartCycle();
}

void PlayerListView::StartCycle() {
  const unsigned cycle = ++m_cycle;
  SetRefreshing(true);
  try {
    m_found.clear();
    m_rows.RemoveFound();
    m_platform.log->Write(QStringLiteral("***************NetworkInterface*****************"));
    auto& probes = m_running[cycle];
    for (const std::string& ip : m_platform.ipv4Addresses()) {
      m_platform.log->Write(Q(ip));
      try {
        auto onUpdate = [this, cycle](std::vector<FoundPlayer> players) {
          QMetaObject::invokeMethod(
              this, [this, cycle, players = std::move(players)] { OnFound(cycle, players); },
              Qt::QueuedConnection);
        };
        probes.push_back(m_probes(ip, onUpdate));
      } catch (const std::exception& error) {
        m_platform.log->Write(QString::fromUtf8(error.what()));
      }
    }
    if (probes.empty()) return EndProbing(cycle);
    QTimer::singleShot(m_timing.ProbeTime, this, [this, cycle] { EndProbing(cycle); });
  } catch (const std::exception& error) {
    m_platform.log->Error(QStringLiteral("刷新失败：") + QString::fromUtf8(error.what()));
    m_running.erase(cycle);
    SetRefreshing(!m_running.empty());
  }
}

void PlayerListView::OnFound(unsigned /*cycle*/, const std::vector<FoundPlayer>& players) {
  for (const FoundPlayer& player : players) {
    m_platform.log->Write(QStringLiteral("%1 - %2").arg(Q(player.Name), Q(player.Endpoint)));
    if (m_found.contains(player.Endpoint)) continue;
    m_found.emplace(player.Endpoint, player.Name);
    m_rows.Append(player.Name, player.Endpoint, false);
  }
}

void PlayerListView::EndProbing(unsigned cycle) {
  m_running.erase(cycle);
  for (const auto& row : m_rows.Rows()) CheckReachability(row.Id, row.Address);
  SetRefreshing(!m_running.empty());
  emit cycleEnded();
}

void PlayerListView::CheckReachability(int rowId, const std::string& address) {
  const auto timeout = m_timing.ConnectTimeout;
  m_checks.start([this, rowId, address, timeout] {
    const bool reachable = Answers(address, timeout);
    QMetaObject::invokeMethod(
        this, [this, rowId, reachable] { m_rows.SetReachable(rowId, reachable); }, Qt::QueuedConnection);
  });
}

void PlayerListView::Choose(int rowId) {
  const auto* row = m_rows.Find(rowId);
  if (!row) return;
  m_global.hostName = row->Name;
  m_global.address = row->Address;
  emit playerChosen();
}

void PlayerListView::Delete(int rowId) {
  const auto* row = m_rows.Find(rowId);
  if (!row || !row->Manual) return;
  const Model::StoredPlayer player{row->Name, row->Address};
  m_rows.Remove(rowId);
  try {
    m_stored.Delete(player.Name, player.Host);
  } catch (const std::exception& error) {
    m_toast.ShowMessage(QString::fromUtf8(error.what()), Toast::kShort);
  }
}

void PlayerListView::OpenAddDialog() {
  m_addDialogShown = true;
  emit addDialogShownChanged();
}

void PlayerListView::CloseAddDialog() {
  m_addDialogShown = false;
  emit addDialogShownChanged();
}

bool PlayerListView::AddPlayer(const QString& name, const QString& ip) {
  if (auto refusal = Model::CheckNewPlayer(name.toStdString(), ip.toStdString())) {
    m_toast.ShowMessage(Q(*refusal), Toast::kShort);
    return false;
  }
  CloseAddDialog();
  const Model::StoredPlayer player{name.toStdString(), Model::ManualHost(ip.toStdString())};
  m_rows.Append(player.Name, player.Host, true);
  try {
    m_stored.Append(player.Name, player.Host);
  } catch (const std::exception& error) {
    m_toast.ShowMessage(QString::fromUtf8(error.what()), Toast::kShort);
  }
  return true;
}

void PlayerListView::SetRefreshing(bool refreshing) {
  if (refreshing == m_refreshing) return;
  m_refreshing = refreshing;
  emit refreshingChanged();
}

}  // namespace Castwell
