#include "views/PlayerSettingView.h"

#include <corvane/rpc/tcp/TcpCorvaneRpcClient.h>
#include <corvane/rpc/transfer/FileOperator.h>

#include <app/proxy/PlayerState.h>
#include <app/views/model/PushList.h>
#include <app/views/model/Tools.h>
#include "platform/DebugLog.h"
#include "platform/FilePicker.h"
#include "views/Awaiting.h"
#include "views/GlobalData.h"
#include "views/PlayerCaller.h"
#include "views/Toast.h"

namespace Castwell {

namespace {

using Client = Corvane::TcpCorvaneRpcClient;
using Json = PlayerSettingView::Json;

using Model::kDefaultPlayPathFlag;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

PlayerSettingView::PlayerSettingView(GlobalData& global, PlayerCaller& caller, Toast& toast, DebugLog& log,
                                     FilePicker& picker, FilePush push, QObject* parent, Timing timing)
    : BaseView(parent),
      m_global(global),
      m_caller(caller),
      m_toast(toast),
      m_log(log),
      m_picker(picker),
      m_push(std::move(push)),
      m_timing(timing),
      m_orvix(QStringLiteral("Orvix 播放器设置"), Model::PanelKind::Orvix),
      m_seamra(QStringLiteral("Seamra 播放器设置"), Model::PanelKind::Seamra),
      m_tapwell(QStringLiteral("Tapwell 播放器设置"), Model::PanelKind::Tapwell),
      m_editor(picker) {
  m_editor.SetHandlers([this](const Model::MediaEdit& edit) { m_media.Save(edit); },
                       [this](int id) { m_media.Delete(id); });
}

PlayerSettingView::~PlayerSettingView() {
  if (m_cancel) m_cancel->request_stop();
}

void PlayerSettingView::OnShown() {
  m_media.ClearPendingDeletions();
  ShowPushMessage({});
  m_pushShown = false;
  emit pushChanged();
  m_pickConnection = connect(&m_picker, &FilePicker::picked, this, &PlayerSettingView::OnPicked);
  if (m_pickedFor.lock() != m_global.rpcClient) {
    m_pickedPaths.clear();
    m_pickedFor = m_global.rpcClient;
  }
  m_deviceName = Q(m_global.hostName);
  emit deviceNameChanged();
  RefreshPlayerParameter();
}

void PlayerSettingView::OnHidden() {
  disconnect(m_pickConnection);
  m_editor.Back();
  // A reading still out is dropped when it ends, so it no longer counts as loading.
  SetLoading(false);
  // Leaving during an apply acts as its cancel button: the pushes stop, the empty
  // configuration still goes out.
  if (m_applying && m_cancel) m_cancel->request_stop();
}

void PlayerSettingView::Back() {
  Hide();
  emit backRequested();
}

void PlayerSettingView::ClearPage() {
  m_current = nullptr;
  emit panelChanged();
  m_document = Json::object();
  m_media.Load(m_document);
}

QCoro::Task<> PlayerSettingView::RefreshPlayerParameter() {
  const unsigned generation = Generation();
  m_log.Write(QStringLiteral("读取播放器配置"));
  ClearPage();
  auto client = m_global.rpcClient;
  if (!client) {
    m_log.Error(QStringLiteral("没有播放器连接"));
    co_return;
  }
  SetLoading(true);
  using Pair = std::pair<std::optional<std::string>, std::optional<std::string>>;
  std::function<Pair()> job = [client] {
    auto type = RpcProxy::GetPlayerType(*client);
    return Pair(type, RpcProxy::GetPlayerConfig(*client));
  };
  const auto outcome = co_await m_caller.Run<Pair>(*this, job);
  if (generation != Generation()) co_return;
  SetLoading(false);
  if (!outcome.Ok()) {
    m_log.Error(QStringLiteral("读取播放器配置失败：") + Q(outcome.Error));
    emit settled();
    co_return;
  }
  const auto& [type, text] = *outcome.Value;
  try {
    Json document = Json::parse(text.value_or(""));
    if (!document.is_object()) throw std::runtime_error("播放器配置不是 JSON 对象");
    m_document = std::move(document);
  } catch (const std::exception& error) {
    m_log.Error(QStringLiteral("读取播放器配置失败：") + QString::fromUtf8(error.what()));
    emit settled();
    co_return;
  }
  for (ConfigPanel* panel : {&m_orvix, &m_seamra, &m_tapwell}) {
    if (Model::PanelKindFor(type.value_or("")) == panel->Kind()) m_current = panel;
  }
  if (m_current) {
    const std::string failure = m_current->Init(&m_document);
    if (!failure.empty()) m_toast.ShowMessage(Q(Model::kParseFailurePrefix + failure), Toast::kMedium);
  }
  emit panelChanged();
  if (!m_document.contains("MediaInfoList")) m_log.Write(QStringLiteral("播放器配置没有 MediaInfoList"));
  m_media.Load(m_document);
  emit settled();
}

void PlayerSettingView::AddMedia() {
  if (auto edit = m_media.BeginEdit(std::nullopt)) m_editor.Open(std::move(*edit));
}

void PlayerSettingView::EditMedia(int entryId) {
  if (auto edit = m_media.BeginEdit(entryId)) m_editor.Open(std::move(*edit));
}

void PlayerSettingView::PickDefaultPlayPath() {
  m_picker.PickFile(QString::fromUtf8(kDefaultPlayPathFlag));
}

void PlayerSettingView::OnPicked(const QString& flag, const QString& path) {
  // Every pick counts, for whichever field: only picked files may ever be pushed.
  m_pickedPaths.insert(path.toStdString());
  if (flag == QString::fromUtf8(kDefaultPlayPathFlag) && m_current) m_current->SetPickedPlayPath(path);
}

void PlayerSettingView::ApplyPlayerConfig() {
  if (m_applying) return;
  Apply();
}

void PlayerSettingView::CancelUpdate() {
  if (m_cancel) m_cancel->request_stop();
}

std::string PlayerSettingView::PrepareApply(std::vector<Model::PushItem>& pushList,
                                            std::vector<std::string>& deletions) {
  if (!m_current) return "没有可用的配置面板";
  auto info = m_document.find("PlayerInfo");
  if (info == m_document.end() || !info->is_object()) return "播放器配置缺少 PlayerInfo";
  const std::string packFailure = m_current->Pack();
  if (!packFailure.empty()) m_toast.ShowMessage(Q(Model::kPackFailurePrefix + packFailure), Toast::kMedium);
  m_media.WriteTo(m_document);

  const Model::PushPlan plan = Model::BuildPushList(m_document, m_pickedPaths);
  if (plan.Clash) return plan.ClashMessage();
  // A refused file still goes to the push step, which reports it as a failed push.
  pushList = plan.Items;
  deletions = Model::DeletionsToSend(m_media.PendingDeletions(), m_document);
  return {};
}

QCoro::Task<> PlayerSettingView::Apply() {
  const unsigned generation = Generation();
  auto client = m_global.rpcClient;
  SetApplying(true);
  ShowPushMessage({});
  m_cancel = std::make_shared<std::stop_source>();
  const auto cancel = m_cancel;
  std::string failure;
  bool cutOff = false;
  auto step = [&](const auto& outcome) {
    if (outcome.Ok()) return true;
    failure = outcome.Error;
    cutOff = outcome.CutOff;
    return false;
  };

  std::vector<Model::PushItem> pushList;
  std::vector<std::string> deletions;
  if (!client) failure = "没有播放器连接";
  if (failure.empty()) failure = PrepareApply(pushList, deletions);
  if (failure.empty()) {
    do {
      std::function<void()> enter = [client] { RpcProxy::EnterUpdateMode(*client); };
      if (!step(co_await m_caller.Run<void>(*this, enter))) break;
      co_await Delay(*this, m_timing.UpdateModeDelay);
      std::function<void()> remove = [client, deletions] {
        for (const auto& path : deletions) RpcProxy::DeleteFileByFileName(*client, path);
      };
      if (!step(co_await m_caller.Run<void>(*this, remove))) break;
      m_media.ClearPendingDeletions();

      const PushOutcome pushed = co_await PushFiles(client, pushList, *cancel);
      if (pushed.CutOff) {
        failure = "播放器断开连接";
        cutOff = true;
        break;
      }

      const bool cancelled = cancel->stop_requested();
      m_log.Write(cancelled ? QStringLiteral("发送空配置（已取消）")
                            : QStringLiteral("发送配置：%1 个媒体").arg(m_media.Count()));
      const std::string json =
          cancelled ? std::string() : m_document.dump(-1, ' ', false, Json::error_handler_t::replace);
      std::function<std::optional<std::string>()> send = [client, json] {
        return RpcProxy::SetPlayerConfig(*client, json, Corvane::InvokeOption(kApplyTimeout));
      };
      const auto sent = co_await m_caller.Run<std::optional<std::string>>(*this, send);
      if (!step(sent)) break;
      ShowPushMessage(Q(Model::ApplyFinalText(cancelled, pushed.FailedTexts, sent.Value->value_or(""))));
      co_await Delay(*this, m_timing.FinalTextTime);
      if (generation == Generation()) co_await RefreshPlayerParameter();
    } while (false);
  }
  if (!failure.empty()) {
    m_log.Error(QStringLiteral("应用配置失败：") + Q(failure));
    if (!cutOff) m_toast.ShowMessage(Q(failure), Toast::kMedium);
  }
  m_pushMessage.clear();
  m_pushShown = false;
  m_pushProgress = -1;
  emit pushChanged();
  SetApplying(false);
  emit settled();
}

QCoro::Task<PlayerSettingView::PushOutcome> PlayerSettingView::PushFiles(
    std::shared_ptr<Client> client, const std::vector<Model::PushItem>& pushList,
    const std::stop_source& cancel) {
  PushOutcome outcome;
  for (const Model::PushItem& item : pushList) {
    if (cancel.stop_requested()) break;
    const Corvane::Result result = co_await TransferFile(client, item);
    if (result.ResultCode() != Corvane::ResultCode::Success) {
      outcome.FailedTexts.push_back(Model::PushFailedText(item.SaveName, result));
    }
    if (!client->IsHandshaked()) {
      outcome.CutOff = true;
      break;
    }
  }
  co_return outcome;
}

QCoro::Task<Corvane::Result> PlayerSettingView::TransferFile(std::shared_ptr<Client> client,
                                                             Model::PushItem item) {
  const std::string& name = item.SaveName;
  auto file = std::make_shared<Corvane::FileOperator>();
  file->SetResourcePath(item.LocalPath);
  file->SetSavePath(name);
  file->SetFlags(Corvane::TransferFlags::DeleteWhenFail);
  file->SetToken(m_cancel->get_token());
  if (item.Refusal) {
    file->SetResult(Corvane::Result::FromError(*item.Refusal + "：" + name));
  } else {
    auto push = m_push;
    std::function<void()> job = [client, file, push] {
      try {
        push(*client, file);
      } catch (const std::exception& error) {
        file->SetResult(Corvane::Result(error));
      }
      if (!file->IsEnd()) file->SetResult(Corvane::Result::UnknownFail());
    };
    auto running = m_caller.Run<void>(*this, job);
    while (!file->IsEnd()) {
      const double progress = file->Progress();
      ShowPushMessage(Q(Model::PushProgressText(name, progress)), progress);
      co_await Delay(*this, m_timing.PollInterval);
    }
    co_await running;
  }
  const Corvane::Result result = file->Result();
  if (result.ResultCode() == Corvane::ResultCode::Success) {
    ShowPushMessage(Q(Model::PushCompletedText(name)), 1);
  } else {
    ShowPushMessage(Q(Model::PushFailedText(name, result)));
  }
  co_return result;
}

void PlayerSettingView::ShowPushMessage(const QString& message, double progress) {
  m_pushShown = true;
  m_pushMessage = message;
  m_pushProgress = progress;
  emit pushChanged();
}

void PlayerSettingView::SetApplying(bool applying) {
  if (applying == m_applying) return;
  m_applying = applying;
  emit applyingChanged();
}

void PlayerSettingView::SetLoading(bool loading) {
  if (loading == m_loading) return;
  m_loading = loading;
  emit loadingChanged();
}

}  // namespace Castwell
