/*
 * Works out which files an apply has to push to the player and which it may delete there, and
 * words the messages about it. Both decisions rest on PathValues, which gathers the paths the
 * document uses: BuildPushList keeps the marked ones that were picked, and DeletionsToSend drops
 * queued paths still in use. Nothing is sent from here; the functions only compute results from
 * their arguments.
 */
#include <app/views/model/PushList.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <app/views/model/ConfigPanel.h>
#include <app/views/model/JsonReaders.h>
#include <app/views/model/Tools.h>
#include <corvane/core/results/Result.h>

namespace Castwell::Model {

namespace {

using nlohmann::ordered_json;

/// Every path value of the document, "DefaultPlayPath" first, then the entries' "FilePath".
std::vector<std::string> PathValues(const ordered_json& document) {
  // Path values that are not strings are skipped. The order carries over to the push items and
  // decides which name clash is found first.
  std::vector<std::string> values;
  if (const ordered_json* info = Member(document, "PlayerInfo")) {
    if (const ordered_json* path = Member(*info, "DefaultPlayPath"); path != nullptr && path->is_string()) {
      values.push_back(path->get<std::string>());
    }
  }
  if (const ordered_json* list = Member(document, "MediaInfoList"); list != nullptr && list->is_array()) {
    for (const auto& entry : *list) {
      if (const ordered_json* path = Member(entry, "FilePath"); path != nullptr && path->is_string()) {
        values.push_back(path->get<std::string>());
      }
    }
  }
  return values;
}

}  // namespace

std::string PushPlan::ClashMessage() const {
  return "有两个不同的文件同名，无法推送：" + Clash.value_or("");
}

PushPlan BuildPushList(const ordered_json& document, const std::set<std::string>& pickedPaths) {
  PushPlan plan;
  std::map<std::string, std::string> pathBySaveName;
  for (const auto& value : PathValues(document)) {
    if (!value.starts_with(kMarkedPathPrefix)) continue;
    // sizeof counts the terminating null, hence the minus 1: six characters go, and
    // "#Path=/a/b.mp4" becomes "/a/b.mp4".
    std::string local = value.substr(sizeof(kMarkedPathPrefix) - 1);
    // A marked path outside the picked set yields no item, not even a refused one.
    if (!pickedPaths.contains(local)) continue;
    bool seen = std::any_of(plan.Items.begin(), plan.Items.end(),
                            [&](const PushItem& item) { return item.LocalPath == local; });
    // A file used both as default and in the list is pushed once.
    if (seen) continue;
    PushItem item{local, Tools::FileNameOf(local), std::nullopt};
    // A refused item stays in the plan with its reason and still takes part in the clash check
    // below.
    if (item.SaveName.find('\\') != std::string::npos) item.Refusal = "文件名含有反斜杠";
    if (item.SaveName.empty()) item.Refusal = "文件名为空";
    // emplace keeps the first path of a name. If /a/x.mp4 and /b/x.mp4 both save as x.mp4, the
    // second insertion fails and Clash becomes "x.mp4"; later clashes do not replace it.
    auto [known, added] = pathBySaveName.emplace(item.SaveName, local);
    if (!added && known->second != local && !plan.Clash) plan.Clash = item.SaveName;
    plan.Items.push_back(std::move(item));
  }
  return plan;
}

std::vector<std::string> DeletionsToSend(const std::vector<std::string>& queue,
                                         const ordered_json& document) {
  std::set<std::string> used;
  // Both sides are normalised before comparing, so a path written in two ways still counts as
  // used. Pass the document with the edits already written, or a file that was just chosen again
  // may be deleted.
  for (const auto& value : PathValues(document)) used.insert(Tools::FormatAssetPath(value));
  std::vector<std::string> out;
  std::copy_if(queue.begin(), queue.end(), std::back_inserter(out),
               [&](const std::string& path) { return !used.contains(Tools::FormatAssetPath(path)); });
  return out;
}

std::string PushProgressText(const std::string& fileName, double progress) {
  constexpr double kPercent = 100.0;
  // A little above the product, so 0.29 shows 29 rather than 28.
  constexpr double kRoundingSlack = 1e-6;
  // Clamping would let a NaN through to the integer cast, so non-finite progress shows as 0. The
  // slack cannot lift 100 to 101.
  double percent = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) * kPercent : 0.0;
  return "[" + fileName + "] \r\n传输进度 " + std::to_string(static_cast<int>(percent + kRoundingSlack)) +
         "%";
}

std::string PushCompletedText(const std::string& fileName) {
  return "[" + fileName + "] 传输完成";
}

std::string PushFailedText(const std::string& fileName, const Corvane::IResult& result) {
  return "[" + fileName + "] 传输未完成:" + Corvane::ResultText(result);
}

// Cancelling hides the failures and the reply. Otherwise the failures come first, one per line,
// then the reply; the done text appears only when there is neither.
std::string ApplyFinalText(bool cancelled, const std::vector<std::string>& failedTexts,
                           const std::string& reply) {
  if (cancelled) return kPushCancelledText;
  std::string text;
  auto addLine = [&](const std::string& line) { text += (text.empty() ? "" : "\n") + line; };
  for (const auto& failed : failedTexts) addLine(failed);
  if (!reply.empty()) addLine(reply);
  return text.empty() ? kPushDoneText : text;
}

}  // namespace Castwell::Model
