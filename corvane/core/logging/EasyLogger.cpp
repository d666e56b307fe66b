#include <corvane/core/logging/EasyLogger.h>

#include <corvane/core/logging/LogLine.h>

namespace Corvane {

void EasyLogger::WriteLog(LogType logType, const void* source, const std::string& message,
                          const std::exception_ptr& exception) {
  try {
    if (m_action) {
      m_action(logType, source, message, exception);
    } else if (m_lineAction) {
      m_lineAction(LogLine::Now(logType, message, exception).ToString());
    }
  } catch (...) {
    // The callback belongs to the application; its failure must not reach the code that logged.
  }
}

}  // namespace Corvane
