/*
 * Drives XmlTool, which keeps its data in an XML file: storing calls create or update elements
 * under the root, searches read them and removals save the shortened file. Some tests rewrite the
 * file between calls on the same tool, and the next call must see the new content. The fixture
 * gives each test its own path, and Text() returns the exact bytes so that formatting and
 * untouched files can be checked.
 */
#include <corvane/buffers/serialization/XmlTool.h>
#include <corvane/buffers/values/DateTimeFormat.h>
#include <corvane/core/Exceptions.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

using namespace Corvane;

namespace {

class XmlToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together make the path unique, so tests can run in parallel.
    m_path = std::filesystem::temp_directory_path() /
             ("corvane-xmltool-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml");
    // A file left by an aborted run with the same name would break the tests that expect none.
    std::filesystem::remove(m_path);
  }
  void TearDown() override { std::filesystem::remove(m_path); }

  std::string Text() const {
    std::ifstream in(m_path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The temporary stream is flushed and closed when the statement ends, so the tool can read the
  // text right away.
  void Write(std::string_view text) const { std::ofstream(m_path, std::ios::binary) << text; }

  std::filesystem::path m_path;
};

}  // namespace

TEST_F(XmlToolTest, StoresAttributesOnTheFirstChildOrAppendsOne) {
  XmlTool tool(m_path);
  // With no file yet, the first store creates it with a declaration and a Root element.
  tool.AttributeStorage("a", "k", "v");
  EXPECT_EQ(Text(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n  <a k=\"v\" />\n</Root>\n");
  tool.AttributeStorage("a", "k", "w");
  tool.AttributeStorage("a", "new", "n");
  tool.AttributeStorage("b", std::vector<std::string>{"x", "y"}, {"1", "2"});
  EXPECT_EQ(Text(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n  <a k=\"w\" new=\"n\" />\n"
            "  <b x=\"1\" y=\"2\" />\n</Root>\n");
  // The three lists run in parallel: a gets k="3" and c gets z="4". Element a exists and is
  // updated, while c is appended.
  tool.AttributeStorage(std::vector<std::string>{"a", "c"}, {"k", "z"}, {"3", "4"});
  // Rows of the table follow the attributes and columns follow the elements, so the second row,
  // second column is q of b, "b-q".
  tool.AttributeStorage(std::vector<std::string>{"d", "b"}, {"p", "q"}, 2, {{"d-p", "b-p"}, {"d-q", "b-q"}});
  EXPECT_EQ(tool.SearchWords("a", "k"), "3");
  EXPECT_EQ(tool.SearchWords("c", "z"), "4");
  EXPECT_EQ(tool.SearchAllAttributes("d"), (std::map<std::string, std::string>{{"p", "d-p"}, {"q", "d-q"}}));
  EXPECT_EQ(tool.SearchWords("b", "q"), "b-q");
  tool.NodeStorage("note", "some <text>");
  tool.NodeStorage("note", "replaced");
  EXPECT_EQ(tool.SearchNode("note"), "replaced");
}

TEST_F(XmlToolTest, UpdatesUnderWhateverRootTheFileHasAndKeepsItsComments) {
  // The root is not called Root and a comment stands before it; both have to survive the update,
  // as does the mode attribute.
  Write("<?xml version=\"1.0\"?>\n<!-- settings -->\n<Config mode=\"x\">\n  <item id=\"1\" />\n</Config>\n");
  XmlTool tool(m_path);
  tool.AttributeStorage("item", "name", "first");
  EXPECT_EQ(Text(),
            "<?xml version=\"1.0\"?>\n<!-- settings -->\n<Config mode=\"x\">\n"
            "  <item id=\"1\" name=\"first\" />\n</Config>\n");
  // A name that is no XML name is refused, and the file stays.
  EXPECT_THROW(tool.AttributeStorage("bad name", "k", "v"), ArgumentException);
  EXPECT_THROW(tool.AttributeStorage("item", "a/b", "v"), ArgumentException);
  EXPECT_THROW(tool.NodeStorage("..", "v"), ArgumentException);
  EXPECT_THROW(tool.AttributeStorage(std::vector<std::string>{"ok", "1x"}, {"k", "k"}, {"v", "v"}),
               ArgumentException);
  EXPECT_NE(Text().find("name=\"first\""), std::string::npos);
  // Reading with an invalid name finds nothing and does not throw, unlike the storing calls above.
  EXPECT_EQ(tool.SearchWords("item", "a/b"), std::nullopt);
}

TEST_F(XmlToolTest, MismatchedArraysOnlyPrintTheLine) {
  XmlTool tool(m_path);
  ::testing::internal::CaptureStdout();
  // Three names against two values: the call prints its line, returns normally and creates no
  // file.
  tool.AttributeStorage(std::vector<std::string>{"a", "b", "c"}, {"x", "y", "z"}, {"1", "2"});
  tool.AttributeStorage("a", std::vector<std::string>{"x"}, {"1", "2"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "属性名数量和属性值数量不一致，无法储存\n属性名数量和属性值数量不一致，无法储存\n");
  EXPECT_FALSE(std::filesystem::exists(m_path));
  // A value table of the wrong shape throws, where the flat lists above only print. It too must
  // fail before the file is created.
  EXPECT_THROW(tool.AttributeStorage(std::vector<std::string>{"a", "b"}, {"x"}, 1, {{"only one"}}),
               ArgumentException);
  EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(XmlToolTest, ReadsGiveTheirEmptyResultsForAMissingFile) {
  XmlTool tool(m_path);
  EXPECT_FALSE(tool.NodeExist("a"));
  EXPECT_EQ(tool.SearchNode("a"), std::nullopt);
  EXPECT_EQ(tool.SearchNumber("a", "n"), 0);
  EXPECT_EQ(tool.SearchWords("a", "n"), std::nullopt);
  EXPECT_FALSE(tool.SearchBoolean("a", "n"));
  EXPECT_EQ(tool.SearchWords(std::vector<std::string>{"a"}, {"n"}), std::nullopt);
  // The search by attribute value returns a list, so its empty result is an empty list and not
  // nullopt.
  EXPECT_TRUE(tool.SearchWords("id", "1", "n").empty());
  EXPECT_EQ(tool.SearchAllAttributes("a"), std::nullopt);
  EXPECT_FALSE(tool.SearchBoolean("id", "1", "n"));
  EXPECT_FALSE(tool.RemoveNode("a"));
  EXPECT_FALSE(tool.RemoveNode("id", "1"));
  EXPECT_FALSE(tool.RemoveNode("at", DateTime{}));
  EXPECT_FALSE(tool.RemoveAllNode());
  // Neither the searches nor the removals may create the file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(XmlToolTest, SearchesByNameAndByAttribute) {
  Write(R"(<Root>
  <user id="1" age="30" admin="TRUE" />
  <user id="2" age="x" admin="yes" />
  <group name="g"><t>in</t>ner</group>
  <user id="3" />
</Root>)");
  XmlTool tool(m_path);
  EXPECT_TRUE(tool.NodeExist("group"));
  EXPECT_FALSE(tool.NodeExist("User"));
  // Three user elements match, and the search by name takes the first, with age 30.
  EXPECT_EQ(tool.SearchNumber("user", "age"), 30);
  EXPECT_TRUE(tool.SearchBoolean("user", "admin"));
  // The text of nested elements is joined in document order: "in" from t, then "ner".
  EXPECT_EQ(tool.SearchNode("group"), "inner");
  // The array form takes the last child of each name.
  EXPECT_EQ(tool.SearchWords(std::vector<std::string>{"user", "group", "none"}, {"id", "missing", "id"}),
            (std::vector<std::optional<std::string>>{"3", "", std::nullopt}));
  EXPECT_EQ(tool.SearchWords("id", "2", "age"), std::vector<std::string>{"x"});
  // "yes" does not count as true, while "TRUE" does whatever its case.
  EXPECT_FALSE(tool.SearchBoolean("id", "2", "admin"));
  EXPECT_TRUE(tool.SearchBoolean("id", "1", "admin"));
  Write(R"(<Root><user age="x" /></Root>)");
  EXPECT_THROW(tool.SearchNumber("user", "age"), FormatException);
  Write(R"(<Root><user age="99999999999" /></Root>)");
  // These are valid digits that do not fit the result, hence a different exception from the one
  // for "x".
  EXPECT_THROW(tool.SearchNumber("user", "age"), OverflowException);
}

TEST_F(XmlToolTest, RemovesRecords) {
  Write(R"(<Root at="r">
  <log t="2024-01-01 00:00:00" />
  <log t="2024-01-02 00:00:00" />
  <keep />
  <log t="2024-03-01 00:00:00" id="last" />
</Root>)");
  XmlTool tool(m_path);
  DateTime february = DateTimeFormat::Parse("2024-02-01");
  // Records dated before the given time go: both January logs, but not the March one. keep has no
  // t attribute and stays.
  EXPECT_TRUE(tool.RemoveNode("t", february));
  EXPECT_EQ(tool.SearchWords(std::vector<std::string>{"log"}, {"id"}),
            (std::vector<std::optional<std::string>>{"last"}));
  EXPECT_TRUE(tool.NodeExist("keep"));
  EXPECT_TRUE(tool.RemoveNode("id", "last"));
  EXPECT_FALSE(tool.RemoveNode("id", "last"));
  EXPECT_TRUE(tool.RemoveNode("keep"));
  EXPECT_FALSE(tool.RemoveNode("keep"));
  EXPECT_TRUE(tool.RemoveAllNode());
  // Removing everything also drops the attribute of the root, and no declaration is added because
  // the file had none.
  EXPECT_EQ(Text(), "<Root />\n");

  // A date that does not read fails before anything is saved; so does a file that is not XML.
  Write(R"(<Root><log t="soon" /><log t="2000-01-01" /></Root>)");
  // The log from 2000 is old enough to be removed, but the unreadable "soon" stops the call, so
  // the file keeps both.
  EXPECT_THROW(tool.RemoveNode("t", february), FormatException);
  EXPECT_EQ(Text(), R"(<Root><log t="soon" /><log t="2000-01-01" /></Root>)");
  Write("<Root><open></Root>");
  EXPECT_THROW(tool.AttributeStorage("a", "k", "v"), FormatException);
  EXPECT_EQ(Text(), "<Root><open></Root>");
}
