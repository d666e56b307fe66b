#include "views/MediaSettingView.h"

#include "platform/FilePicker.h"

namespace Castwell {

MediaSettingView::MediaSettingView(FilePicker& picker, QObject* parent) : QObject(parent), m_picker(picker) {}

void MediaSettingView::SetHandlers(SavedHandler saved, DeletedHandler deleted) {
  m_saved = std::move(saved);
  m_deleted = std::move(deleted);
}

void MediaSettingView::SetDefaultIndex(int index) {
  if (index == DefaultIndex()) return;
  m_edit.IsDefaultPlay = index == 1;
  emit changed();
}

void MediaSettingView::SetParameter(const QString& text) {
  if (text == Parameter()) return;
  m_edit.Parameter = text.toStdString();
  emit changed();
}

void MediaSettingView::Open(Model::MediaEdit edit) {
  m_edit = std::move(edit);
  if (!m_shown) m_pickConnection = connect(&m_picker, &FilePicker::picked, this, &MediaSettingView::OnPicked);
  m_shown = true;
  emit changed();
}

void MediaSettingView::PickFile() {
  m_picker.PickFile(QString::fromUtf8(Model::kPlayPathFlag));
}

void MediaSettingView::OnPicked(const QString& flag, const QString& path) {
  if (flag != QString::fromUtf8(Model::kPlayPathFlag)) return;
  m_edit.Pick(path.toStdString());
  emit changed();
}

void MediaSettingView::Save() {
  const Model::MediaEdit edit = m_edit;
  Close();
  if (m_saved) m_saved(edit);
}

void MediaSettingView::Delete() {
  if (!m_edit.Key) return;
  const int id = static_cast<int>(*m_edit.Key);
  Close();
  if (m_deleted) m_deleted(id);
}

void MediaSettingView::Close() {
  disconnect(m_pickConnection);
  m_shown = false;
  m_edit = {};
  emit changed();
}

}  // namespace Castwell
