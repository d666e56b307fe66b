#pragma once
// What an apply pushes to the player, and the texts the push overlay shows.
//
//   auto plan = Castwell::Model::BuildPushList(document, pickedPaths);
//   if (plan.Clash) ...   // a toast (2 s) with plan.ClashMessage(), and nothing is sent
//   for (const auto& item : plan.Items) { if (item.Refusal) report it as failed; else push it }

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Corvane {
class IResult;
}

namespace Castwell::Model {

struct PushItem {
  /// The file on the device.
  std::string LocalPath;
  /// The bare name the player stores it under.
  std::string SaveName;
  /// Why the file is reported as failed without being sent (a back-slash in its name, which the
  /// player would read as a folder); none for a file to push.
  std::optional<std::string> Refusal;
};

struct PushPlan {
  std::vector<PushItem> Items;
  /// A save name that two different local files would share; the apply sends nothing then.
  std::optional<std::string> Clash;

  std::string ClashMessage() const;
};

/// The marked paths of the document ("DefaultPlayPath", then each entry's "FilePath", first
/// occurrence kept) whose local file the user picked during this connection (`pickedPaths`);
/// other marked values are never opened, as the document comes from the player.
PushPlan BuildPushList(const nlohmann::ordered_json& document, const std::set<std::string>& pickedPaths);

/// The queued player paths that the outgoing document no longer uses (compared after
/// Tools::FormatAssetPath), in queue order.
std::vector<std::string> DeletionsToSend(const std::vector<std::string>& queue,
                                         const nlohmann::ordered_json& document);

/// "[name] \r\n传输进度 N%", N the progress (0 to 1) times 100, cut to a whole number.
std::string PushProgressText(const std::string& fileName, double progress);
/// "[name] 传输完成".
std::string PushCompletedText(const std::string& fileName);
/// "[name] 传输未完成:类型：{code}，信息：{message}".
std::string PushFailedText(const std::string& fileName, const Corvane::IResult& result);

inline constexpr char kPushCancelledText[] = "已取消推送";
inline constexpr char kPushDoneText[] = "推送完成";

/// What an apply shows at its end: kPushCancelledText when it was cancelled; else the failed
/// files' texts and then the player's reply, one a line, or kPushDoneText when there are none.
std::string ApplyFinalText(bool cancelled, const std::vector<std::string>& failedTexts,
                           const std::string& reply);

}  // namespace Castwell::Model
