/*
 * Runs one file request at a time: a request stores its flag, raises busy and asks the window for
 * a dialog, and the answer lowers busy before the path goes out with that flag.
 */
#include "platform/FilePicker.h"

#include "platform/DebugLog.h"

namespace Castwell {

QStringList FilePicker::NameFilters() const {
  return {
      QStringLiteral("媒体文件 (*.mp4 *.mkv *.avi *.mov *.wmv *.webm *.mp3 *.wav *.flac *.aac *.ogg *.m4a "
                     "*.png *.jpg *.jpeg *.bmp *.gif *.webp *.PNG *.JPG *.JPEG *.BMP *.MP4)"),
      QStringLiteral("所有文件 (*)")};
}

void FilePicker::PickFile(const QString& flag) {
  if (m_busy) return;
  m_flag = flag;
  // Busy goes up before openRequested, since Finish and Cancel ignore an answer that comes while
  // it is down.
  SetBusy(true);
  // The desktop dialog asks for no permission, so the request counts as granted.
  m_log.Write(QStringLiteral("Permission result: Granted"));
  emit openRequested();
}

void FilePicker::Finish(const QUrl& url) {
  if (!m_busy) return;
  SetBusy(false);
  // A local file becomes a plain path, another scheme keeps its full text, and an empty address
  // ends the request without a picked signal.
  const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
  if (path.isEmpty()) return;
  emit picked(m_flag, path);
}

void FilePicker::Cancel() {
  if (!m_busy) return;
  SetBusy(false);
  m_log.Write(QStringLiteral("Operation cancelled"));
}

void FilePicker::SetBusy(bool busy) {
  m_busy = busy;
  emit busyChanged();
}

}  // namespace Castwell
