#include <corvane/buffers/serialization/AppConfigBase.h>
#include <corvane/buffers/serialization/SerializeConvert.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

using namespace Corvane;

namespace {

std::filesystem::path Folder() {
  static const auto folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("corvane-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// Removes the files of these tests once all tests have run.
class RemoveFolder : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
  }
};
[[maybe_unused]] auto* const kRemoveFolder = ::testing::AddGlobalTestEnvironment(new RemoveFolder());

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class Settings : public AppConfigBase<Settings> {
 public:
  explicit Settings(std::string path = (Folder() / "default.json").string())
      : AppConfigBase(std::move(path)) {}

  int32_t Port = 8080;
  std::string Host = "localhost";
  int32_t Fixed = 1;
  std::vector<std::string> Tags{"a"};
  bool FailSetter = false;
  bool FailGetter = false;

  static void Describe(TypeBuilder<Settings>& type) {
    type.Name("Settings");
    type.Property("Port", &Settings::Port, [](Settings& s, int32_t v) { s.Port = v; });
    type.Property("Host", &Settings::Host, [](Settings& s, std::string v) {
      if (s.FailSetter) throw InvalidOperationException("setter failed");
      s.Host = std::move(v);
    });
    type.Property("Fixed", &Settings::Fixed);
    type.Property(
        "Tags",
        [](const Settings& s) {
          if (s.FailGetter) throw InvalidOperationException("getter failed");
          return s.Tags;
        },
        [](Settings& s, std::vector<std::string> v) { s.Tags = std::move(v); });
  }
};

class BothBackEnds : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SerializeConvert::SetJsonLibraryFirst(GetParam()); }
  void TearDown() override { SerializeConvert::SetJsonLibraryFirst(true); }
  std::filesystem::path Path(const std::string& name) const {
    auto path = Folder() / (name + (GetParam() ? "-library.json" : "-builtin.json"));
    std::filesystem::remove(path);
    return path;
  }
};

}  // namespace

TEST_P(BothBackEnds, MissingFileIsWrittenWithTheDefaultsAndReadBack) {
  auto path = Path("missing");
  Settings settings(path.string());
  std::string msg = "stale";
  ASSERT_TRUE(settings.Load(msg)) << msg;
  EXPECT_TRUE(msg.empty());
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(FileText(path), SerializeConvert::ToJson(settings));

  settings.Port = 9;
  settings.Tags = {"x", "y"};
  ASSERT_TRUE(settings.Save(true, msg)) << msg;
  Settings other(path.string());
  ASSERT_TRUE(other.Load(msg)) << msg;
  EXPECT_EQ(other.Port, 9);
  EXPECT_EQ(other.Tags, (std::vector<std::string>{"x", "y"}));

  // Without overwrite an existing file stays as it is.
  WriteText(path, R"({"Port":1})");
  settings.Port = 2;
  EXPECT_TRUE(settings.Save(false, msg));
  EXPECT_EQ(FileText(path), R"({"Port":1})");
}

TEST_P(BothBackEnds, FailedLoadChangesNothing) {
  auto path = Path("broken");
  const char* files[] = {R"({"Port":)", "null", R"({"Port":"not a number"})"};
  for (const char* text : files) {
    WriteText(path, text);
    Settings settings(path.string());
    settings.Port = 5;
    std::string msg;
    EXPECT_FALSE(settings.Load(msg)) << text;
    EXPECT_FALSE(msg.empty()) << text;
    EXPECT_EQ(settings.Port, 5) << text;
    EXPECT_EQ(FileText(path), text);
  }

  // A throwing setter fails the load and the members set before it are put back.
  WriteText(path, R"({"Port":7,"Host":"far"})");
  Settings settings(path.string());
  settings.FailSetter = true;
  std::string msg;
  EXPECT_FALSE(settings.Load(msg));
  EXPECT_EQ(msg, "setter failed");
  EXPECT_EQ(settings.Port, 8080);

  // A property without setter is left alone; the others load.
  WriteText(path, R"({"Port":7,"Fixed":99})");
  settings.FailSetter = false;
  EXPECT_TRUE(settings.Load(msg)) << msg;
  EXPECT_EQ(settings.Port, 7);
  EXPECT_EQ(settings.Fixed, 1);
}

TEST_P(BothBackEnds, FailedSaveKeepsTheOldFile) {
  auto path = Path("keep");
  WriteText(path, "old");
  Settings settings(path.string());
  settings.FailGetter = true;
  std::string msg;
  EXPECT_FALSE(settings.Save(true, msg));
  EXPECT_EQ(msg, "getter failed");
  EXPECT_EQ(FileText(path), "old");

  Settings nowhere((Folder() / "no-such-folder" / "s.json").string());
  EXPECT_FALSE(nowhere.Save(true, msg));
  EXPECT_FALSE(msg.empty());
}

INSTANTIATE_TEST_SUITE_P(AppConfigBase, BothBackEnds, ::testing::Values(true, false));

TEST(AppConfigBase, DefaultsAreCachedPerClassUntilRenewed) {
  std::filesystem::remove(Folder() / "default.json");
  auto first = Settings::GetDefault();
  EXPECT_EQ(Settings::GetDefault(), first);
  EXPECT_TRUE(std::filesystem::exists(Folder() / "default.json"));
  auto renewed = Settings::GetNewDefault();
  EXPECT_NE(renewed, first);
  EXPECT_EQ(Settings::GetDefault(), renewed);

  try {
    Settings empty("");
    FAIL();
  } catch (const ArgumentException& e) {
    EXPECT_STREQ(e.what(), "“fullPath”不能为 null 或空。");
    EXPECT_EQ(e.ParamName(), "fullPath");
  }
}
