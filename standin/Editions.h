#pragma once
// The four player editions a stand-in can play, and the configuration each starts with.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Castwell::Standin {

/// The type texts GetPlayerType answers, in the order the demo starts them.
const std::vector<std::string>& EditionTypes();
/// True for a type text of EditionTypes().
bool IsEdition(std::string_view type);
/// The multi-window edition lists its media as {"Id", "Info"} pairs and has no settings page.
bool IsMultiWindowEdition(std::string_view type);

/// A configuration document that fills every row of the edition's panel, with keys the app does
/// not know (which must come back unchanged) and a media list of each kind.
nlohmann::ordered_json SampleConfiguration(std::string_view type);
/// The player-side file names the sample's entries and default play path refer to.
std::vector<std::string> SampleFiles(const nlohmann::ordered_json& configuration);

}  // namespace Castwell::Standin
