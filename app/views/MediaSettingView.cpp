#include "views/MediaSettingView.h"

#include <app/views/model/Tools.h>
#include "platform/FilePicker.h"
#include "views/MediaEntryModel.h"

namespace Castwell {

namespace {

constexpr const char* kPickFlag = "playpath";

/// The media type the player reads from a path: image, stream, else movie.
int MediaTypeOf(const std::string& path) {
  constexpr int kMovie = 0;
  constexpr int kImage = 1;
  constexpr int kStream = 2;
  if (Tools::IsImg(path)) return kImage;
  if (Tools::IsStream(path)) return kStream;
  return kMovie;
}

}  // namespace

MediaSettingView::MediaSettingView(FilePicker& picker, QObject* parent) : QObject(parent), m_picker(picker) {}

void MediaSettingView::SetHandlers(SavedHandler saved, DeletedHandler deleted) {
  m_saved = std::move(saved);
  m_deleted = std::move(deleted);
}

QString MediaSettingView::FileName() const {
  return QString::fromStdString(Tools::FileNameOf(Tools::FormatAssetPath(m_fullPath.toStdString())));
}

void MediaSettingView::SetDefaultIndex(int index) {
  if (index == m_defaultIndex) return;
  m_defaultIndex = index;
  emit changed();
}

void MediaSettingView::SetParameter(const QString& text) {
  if (text == m_parameter) return;
  m_parameter = text;
  emit changed();
}

void MediaSettingView::Open(std::optional<int> id, const Json& entry) {
  m_id = id;
  m_entry = id ? entry : Json::object();
  m_fullPath = QString::fromStdString(JsonText(m_entry, "FilePath"));
  m_picked = false;
  auto isDefault = m_entry.find("IsDefaultPlay");
  m_defaultIndex = isDefault != m_entry.end() && isDefault->is_boolean() && isDefault->get<bool>() ? 1 : 0;
  m_parameter = QString::fromStdString(JsonText(m_entry, "Parameter"));
  if (!m_shown) m_pickConnection = connect(&m_picker, &FilePicker::picked, this, &MediaSettingView::OnPicked);
  m_shown = true;
  emit changed();
}

void MediaSettingView::PickFile() {
  m_picker.PickFile(QString::fromUtf8(kPickFlag));
}

void MediaSettingView::OnPicked(const QString& flag, const QString& path) {
  if (flag != QString::fromUtf8(kPickFlag)) return;
  m_fullPath = QStringLiteral("#Path=") + path;
  m_picked = true;
  emit changed();
}

void MediaSettingView::Save() {
  Json entry = m_entry;
  const std::string path = m_fullPath.toStdString();
  entry["FilePath"] = path;
  // A kept entry keeps its type: the player may know types the app cannot tell from a path.
  if (!m_id || m_picked || !entry.contains("MediaType")) entry["MediaType"] = MediaTypeOf(path);
  entry["IsDefaultPlay"] = m_defaultIndex == 1;
  entry["Parameter"] = m_parameter.toStdString();
  const auto id = m_id;
  const bool picked = m_picked;
  Close();
  if (m_saved) m_saved(id, std::move(entry), picked);
}

void MediaSettingView::Delete() {
  if (!m_id) return;
  const int id = *m_id;
  const Json entry = m_entry;
  Close();
  if (m_deleted) m_deleted(id, entry);
}

void MediaSettingView::Close() {
  disconnect(m_pickConnection);
  m_shown = false;
  m_id.reset();
  m_entry = Json::object();
  m_fullPath.clear();
  m_picked = false;
  m_defaultIndex = 0;
  m_parameter.clear();
  emit changed();
}

}  // namespace Castwell
