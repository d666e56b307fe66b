#include "views/Toast.h"

#include <QTimer>

#include "platform/DebugLog.h"

namespace Castwell {

void Toast::ShowMessage(const QString& message, double seconds, std::function<void()> action) {
  m_log.Write(message);
  m_shown = true;
  m_text = message;
  emit changed();
  QTimer::singleShot(static_cast<int>(seconds * 1000), this, [this, action = std::move(action)] {
    m_shown = false;
    emit changed();
    if (action) action();
  });
}

}  // namespace Castwell
