#pragma once
// A settings object that keeps itself in a JSON file. A settings class derives from
// AppConfigBase<itself>, passes its file's path to the base, and describes its settings:
//
//   class Settings : public AppConfigBase<Settings> {
//    public:
//     Settings() : AppConfigBase("settings.json") {}
//     int32_t Port = 8080;
//     static void Describe(TypeBuilder<Settings>& type) {
//       type.Name("Settings");
//       type.Property("Port", &Settings::Port, [](Settings& s, int32_t v) { s.Port = v; });
//     }
//   };
//
// The file holds SerializeConvert::ToJson of the whole object (UTF-8, no byte-order mark); Load
// copies the described fields and the properties with getter and setter back, and skips the
// others. Save and Load never throw: they return false with the error's message. A settings
// object is not safe to share between threads; GetDefault and GetNewDefault are.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

namespace detail {
bool SaveSettings(const std::filesystem::path& path, bool overwrite, const TypeInfo& type,
                  const void* settings, std::string& msg);
/// Reads the file into `fresh`, an empty pointer to `type`, and then copies it into `settings`.
bool LoadSettings(const std::filesystem::path& path, const TypeInfo& type, void* settings,
                  const TypeInfo& pointerType, void* fresh, std::string& msg);
void CheckSettingsPath(const std::string& fullPath);
}  // namespace detail

template <class TSelf>
class AppConfigBase {
 public:
  /// ArgumentException "“fullPath”不能为 null 或空。" (parameter "fullPath") for an empty path.
  explicit AppConfigBase(std::string fullPath) : m_fullPath(std::move(fullPath)) {
    detail::CheckSettingsPath(m_fullPath);
  }

  const std::string& FullPath() const { return m_fullPath; }

  /// Writes the settings to the file; with `overwrite` false an existing file is left as it is
  /// (and that is a success). A failed write leaves the old file. `msg` is empty on success.
  bool Save(bool overwrite, std::string& msg) const {
    return detail::SaveSettings(m_fullPath, overwrite, TypeOf<TSelf>(), Self(), msg);
  }
  bool Save(bool overwrite = true) const {
    std::string msg;
    return Save(overwrite, msg);
  }

  /// Fills the settings from the file; a missing file is first written with the current values.
  /// On any failure (a file that cannot be read, malformed JSON, a file holding only null, a setter
  /// that throws) nothing changes and the result is false.
  bool Load(std::string& msg) {
    std::shared_ptr<TSelf> fresh;
    return detail::LoadSettings(m_fullPath, TypeOf<TSelf>(), Self(), TypeOf<std::shared_ptr<TSelf>>(), &fresh,
                                msg);
  }
  bool Load() {
    std::string msg;
    return Load(msg);
  }

  /// The process's loaded instance of TSelf, made and loaded on first use (also when its Load
  /// fails; it then holds its defaults).
  static std::shared_ptr<TSelf> GetDefault() {
    {
      std::lock_guard lock(Cache().mutex);
      if (Cache().instance) return Cache().instance;
    }
    std::shared_ptr<TSelf> made = MakeLoaded();
    std::lock_guard lock(Cache().mutex);
    if (!Cache().instance) Cache().instance = std::move(made);
    return Cache().instance;
  }
  /// A freshly loaded instance, which GetDefault returns from then on.
  static std::shared_ptr<TSelf> GetNewDefault() {
    std::shared_ptr<TSelf> made = MakeLoaded();
    std::lock_guard lock(Cache().mutex);
    Cache().instance = made;
    return made;
  }

 protected:
  ~AppConfigBase() = default;
  AppConfigBase(const AppConfigBase&) = default;
  AppConfigBase& operator=(const AppConfigBase&) = default;

 private:
  struct Cached {
    std::mutex mutex;
    std::shared_ptr<TSelf> instance;
  };
  static Cached& Cache() {
    static auto* cached = new Cached();  // lives for the process
    return *cached;
  }
  static std::shared_ptr<TSelf> MakeLoaded() {
    auto made = std::make_shared<TSelf>();
    made->Load();
    return made;
  }

  const TSelf* Self() const { return static_cast<const TSelf*>(this); }
  TSelf* Self() { return static_cast<TSelf*>(this); }

  std::string m_fullPath;
};

}  // namespace Corvane
