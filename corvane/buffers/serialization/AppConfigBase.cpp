#include <corvane/buffers/serialization/AppConfigBase.h>

#include <vector>

#include <corvane/buffers/serialization/EmptyValue.h>
#include <corvane/buffers/serialization/FileContent.h>
#include <corvane/buffers/serialization/JsonWalk.h>
#include <corvane/buffers/serialization/SerializeConvert.h>

namespace Corvane::detail {

namespace {

constexpr const char* kNoSettings = "配置文件中没有设置。";

std::vector<Value> Read(const std::vector<const MemberInfo*>& members, const void* instance) {
  std::vector<Value> values;
  values.reserve(members.size());
  for (const MemberInfo* member : members) {
    Value& value = values.emplace_back(JsonWalk::Scratch(member->Type()));
    member->Get(instance, value.Data());
  }
  return values;
}

void Write(const std::vector<const MemberInfo*>& members, std::vector<Value>& values, void* instance) {
  for (size_t i = 0; i < members.size(); ++i) members[i]->SetMove(instance, values[i].Data());
}

}  // namespace

void CheckSettingsPath(const std::string& fullPath) {
  if (fullPath.empty()) throw ArgumentException("“fullPath”不能为 null 或空。", "fullPath");
}

bool SaveSettings(const std::filesystem::path& path, bool overwrite, const TypeInfo& type,
                  const void* settings, std::string& msg) {
  msg.clear();
  try {
    if (!overwrite && std::filesystem::exists(path)) return true;
    ReplaceFileContent(path, SerializeConvert::ToJson(type, settings));
    return true;
  } catch (const std::exception& e) {
    msg = e.what();
    return false;
  }
}

bool LoadSettings(const std::filesystem::path& path, const TypeInfo& type, void* settings,
                  const TypeInfo& pointerType, void* fresh, std::string& msg) {
  msg.clear();
  try {
    if (!std::filesystem::exists(path)) {
      std::string ignored;
      SaveSettings(path, false, type, settings, ignored);
    }
    SerializeConvert::FromJson(ReadFileText(path), pointerType, fresh);
    const void* loaded = pointerType.Optional()->Get(fresh);
    if (loaded == nullptr) throw FormatException(kNoSettings);
    std::vector<const MemberInfo*> members = ReadWriteMembers(type);
    std::vector<Value> values = Read(members, loaded);
    std::vector<Value> previous = Read(members, settings);
    try {
      Write(members, values, settings);
    } catch (...) {
      // Put back what the setters before the failing one changed.
      try {
        Write(members, previous, settings);
      } catch (...) {
      }
      throw;
    }
    return true;
  } catch (const std::exception& e) {
    msg = e.what();
    return false;
  }
}

}  // namespace Corvane::detail
