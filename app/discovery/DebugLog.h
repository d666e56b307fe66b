#pragma once
// Where the app's Qt-free parts write their debug log lines. The app points it at the platform's
// debug log; until then lines go nowhere.

#include <functional>
#include <string>

namespace Lanfind {

using DebugLogSink = std::function<void(const std::string& line)>;

/// Replaces the sink; safe from any thread. The sink may be called from any thread and must not
/// throw.
void SetDebugLog(DebugLogSink sink);
/// Writes one line to the current sink; never throws.
void WriteDebugLog(const std::string& line);

}  // namespace Lanfind
