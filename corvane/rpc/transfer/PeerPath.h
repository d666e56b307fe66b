#pragma once
// Paths that a peer sends (a push's SavePath, a pull's ResourcePath, a small file's Path) decide
// which local file a transfer reads or writes, so they must stay inside the actor's RootPath.

#include <optional>
#include <string>

namespace Corvane {

class IFileResourceController;

/// The text a refused peer path is answered with (status 13, RemoteRefuse).
inline constexpr const char* kPathOutsideRootText = "路径不在根目录之内";

/// True when `fullPath` lies inside the folder `root` (the working directory when empty; "/"
/// holds everything), or is that folder. Both are compared component by component after
/// resolving "." and "..", and the symbolic links of the parts that exist, so neither a climb
/// nor an absolute path nor a link leads out. A path holding NUL is never inside. Never throws.
bool IsInsideRoot(const std::string& root, const std::string& fullPath) noexcept;

/// Where a file request of the peer leads once the transfer handler has run: the full path of
/// the path the handler left (`chosen`), and whether it may be opened. A path the handler set
/// itself is the local side's choice and goes anywhere; the peer's own path (`requested`, left
/// unchanged) only inside `root`.
struct PeerPath {
  std::string FullPath;
  bool Allowed = false;

  static PeerPath Resolve(const IFileResourceController& controller, const std::string& root,
                          const std::optional<std::string>& requested,
                          const std::optional<std::string>& chosen);
};

}  // namespace Corvane
