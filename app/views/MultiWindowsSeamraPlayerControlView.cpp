#include "views/MultiWindowsSeamraPlayerControlView.h"

#include <nlohmann/json.hpp>

#include "platform/DebugLog.h"
#include "views/GlobalData.h"
#include "views/Toast.h"

namespace Castwell {

namespace {

std::string TextOf(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

QCoro::Task<> MultiWindowsSeamraPlayerControlView::RefreshPlayerState() {
  const auto outcome = co_await Read(Reading::DeviceState);
  if (!outcome) co_return;
  if (!outcome->Ok() || !outcome->Value) {
    m_toast.ShowMessage(QString::fromStdString(outcome->Error), Toast::kMedium);
    co_return;
  }
  SetStateText(QString::fromStdString(outcome->Value->value_or("")));
}

QCoro::Task<> MultiWindowsSeamraPlayerControlView::RefreshMediaList() {
  m_media.Clear();
  const auto outcome = co_await Read(Reading::MediaList);
  if (!outcome) co_return;
  if (!outcome->Ok() || !outcome->Value) {
    m_toast.ShowMessage(QString::fromStdString(outcome->Error), Toast::kMedium);
    co_return;
  }
  const std::string text = outcome->Value->value_or("");
  if (text.empty()) co_return;
  try {
    const auto list = nlohmann::json::parse(text);
    if (!list.is_array()) throw std::runtime_error("媒体列表不是数组");
    for (const auto& item : list) {
      if (!item.is_object()) throw std::runtime_error("媒体项不是对象");
      const auto id = item.find("Id");
      const auto info = item.find("Info");
      const std::string name = id == item.end() ? std::string() : TextOf(*id);
      m_media.Append({info == item.end() ? std::string() : TextOf(*info), "orvix-" + name});
    }
  } catch (const std::exception& error) {
    m_toast.ShowMessage(QString::fromUtf8(error.what()), Toast::kMedium);
  }
}

}  // namespace Castwell
