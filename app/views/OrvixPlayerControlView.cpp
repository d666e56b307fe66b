#include "views/OrvixPlayerControlView.h"

#include <nlohmann/json.hpp>

#include <app/views/model/DeviceState.h>
#include <app/views/model/Tools.h>
#include "platform/DebugLog.h"
#include "views/GlobalData.h"
#include "views/Toast.h"

namespace Castwell {

namespace {

/// The cycle button that each cycle-mode text of the device state switches on.
QString CycleButtonOf(const std::string& mode) {
  if (mode == "单个循环") return QStringLiteral("orvix-loop");
  if (mode == "列表循环") return QStringLiteral("orvix-listloop");
  if (mode == "单次播放") return QStringLiteral("orvix-once");
  return {};
}

}  // namespace

void OrvixPlayerControlView::SetVolume(double sliderValue) {
  SendToPlayer(VolumeCommand(sliderValue), true);
}

QCoro::Task<> OrvixPlayerControlView::RefreshPlayerState() {
  const auto outcome = co_await Read(Reading::DeviceState);
  if (!outcome) co_return;
  if (!outcome->Ok() || !outcome->Value) {
    m_toast.ShowMessage(QString::fromStdString(outcome->Error), Toast::kMedium);
    co_return;
  }
  const std::string text = outcome->Value->value_or("");
  m_log.Write(QString::fromStdString(text));
  if (text.empty()) co_return;
  const DeviceStateParse parse = ParseDeviceState(text);
  if (parse.Volume) SetVolumeFromState(*parse.Volume);
  if (parse.Label) SetStateText(QString::fromStdString(*parse.Label));
  if (parse.CycleMode) {
    const QString button = CycleButtonOf(*parse.CycleMode);
    if (!button.isEmpty()) SetCycleMode(button);
  }
  if (!parse.Error.empty()) m_toast.ShowMessage(QString::fromStdString(parse.Error), Toast::kMedium);
}

QCoro::Task<> OrvixPlayerControlView::RefreshMediaList() {
  m_media.Clear();
  const auto outcome = co_await Read(Reading::MediaList);
  if (!outcome) co_return;
  if (!outcome->Ok() || !outcome->Value) {
    m_log.Error(QStringLiteral("媒体列表读取失败：") + QString::fromStdString(outcome->Error));
    co_return;
  }
  const std::string text = outcome->Value->value_or("");
  if (text.empty()) co_return;
  try {
    const auto list = nlohmann::json::parse(text);
    if (!list.is_array()) throw std::runtime_error("媒体列表不是数组");
    for (const auto& item : list) {
      const auto path = item.at("FilePath").get<std::string>();
      const auto id = item.at("Id").get<int32_t>();
      m_media.Append({Tools::FileNameOf(Tools::FormatAssetPath(path)), "orvix-" + std::to_string(id)});
    }
  } catch (const std::exception& error) {
    m_log.Error(QStringLiteral("媒体列表解析失败：") + QString::fromUtf8(error.what()));
  }
}

void OrvixPlayerControlView::ResetState() {
  SetCycleMode({});
}

void OrvixPlayerControlView::SetVolumeFromState(double volume) {
  if (volume == m_volume) return;
  m_volume = volume;
  emit volumeChanged();
}

void OrvixPlayerControlView::SetCycleMode(const QString& mode) {
  if (mode == m_cycleMode) return;
  m_cycleMode = mode;
  emit cycleModeChanged();
}

}  // namespace Castwell
