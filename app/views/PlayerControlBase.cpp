#include "views/PlayerControlBase.h"

#include <app/proxy/PlayerState.h>
#include "platform/DebugLog.h"
#include "views/Awaiting.h"
#include "views/GlobalData.h"
#include "views/Toast.h"

namespace Castwell {

PlayerControlBase::PlayerControlBase(GlobalData& global, PlayerCaller& caller, Toast& toast, DebugLog& log,
                                     QObject* parent)
    : BaseView(parent),
      m_global(global),
      m_caller(caller),
      m_toast(toast),
      m_log(log),
      m_stateText(QString::fromUtf8(kRestingState)) {}

void PlayerControlBase::OnShown() {
  RefreshPlayerState();
  RefreshMediaList();
}

void PlayerControlBase::OnHidden() {
  SetStateText(QString::fromUtf8(kRestingState));
  ResetState();
  m_media.Clear();
}

void PlayerControlBase::Send(const QString& command) {
  SendToPlayer(command.toStdString(), true);
}

QCoro::Task<> PlayerControlBase::SendToPlayer(std::string command, bool refresh) {
  auto client = m_global.rpcClient;
  if (!client) co_return;
  const unsigned generation = Generation();
  BeginBusy();
  std::function<void()> job = [client, command] { RpcProxy::SetMessageToPlayer(*client, command); };
  const CallOutcome<void> outcome = co_await m_caller.Run<void>(*this, job);
  EndBusy();
  if (!outcome.Ok()) {
    m_log.Error(QStringLiteral("命令 %1 失败：%2")
                    .arg(QString::fromStdString(command), QString::fromStdString(outcome.Error)));
    emit settled();
    co_return;
  }
  if (refresh && generation == Generation()) co_await RefreshPlayerState();
  emit settled();
}

QCoro::Task<std::optional<PlayerControlBase::TextOutcome>> PlayerControlBase::Read(Reading what) {
  // Waited before each state read, so the player has taken the last command in.
  constexpr std::chrono::milliseconds kStateDelay{300};
  const unsigned generation = Generation();
  const bool state = what == Reading::DeviceState;
  BeginBusy();
  if (state) co_await Delay(*this, kStateDelay);
  auto client = m_global.rpcClient;
  if (!client || generation != Generation()) {
    EndBusy();
    co_return std::nullopt;
  }
  std::function<std::optional<std::string>()> job = [client, state] {
    return state ? RpcProxy::GetDeviceState(*client) : RpcProxy::GetMediaList(*client);
  };
  TextOutcome outcome = co_await m_caller.Run<std::optional<std::string>>(*this, job);
  EndBusy();
  if (generation != Generation() || outcome.CutOff) co_return std::nullopt;
  co_return outcome;
}

void PlayerControlBase::SetStateText(const QString& text) {
  if (text == m_stateText) return;
  m_stateText = text;
  emit stateTextChanged();
}

void PlayerControlBase::BeginBusy() {
  if (m_busy++ == 0) emit busyChanged();
}

void PlayerControlBase::EndBusy() {
  if (--m_busy == 0) emit busyChanged();
}

}  // namespace Castwell
