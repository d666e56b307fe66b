/*
 * Checks how a FileCachePool turns folders on disk into cached entries and keeps them current. The
 * tests build temporary folders, register them with InsertPath and compare the bytes found under a
 * key with what was written. The first ones look at the load done by InsertPath itself: key form,
 * repeated registration, and entries that cannot or must not be read. The later ones change the
 * folder afterwards, and since the watcher updates the pool in its own time, they poll with
 * WaitUntil instead of checking at once.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <corvane/http/static/FileCachePool.h>

#include "core/FileTestSupport.h"

namespace Corvane {
namespace {

namespace fs = std::filesystem;
using Testing::TempFolder;
using Testing::WaitUntil;
using Testing::WriteText;

// The marker keeps a missing entry apart from a cached empty file, which gives an empty string.
std::string Cached(const FileCachePool& pool, const std::string& key) {
  auto bytes = pool.Find(key);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

// File is relative to the root and also serves as the file's content, so a match proves that the
// key leads to the right file.
struct KeyCase {
  std::string Prefix;
  std::string File;
  std::string Key;
};

TEST(FileCachePoolTests, LoadsEveryFileUnderOneKeyForm) {
  TempFolder root;
  fs::create_directories(root / "sub" / "deep");
  // Keys start with a slash, have one slash between prefix and path, and are percent-decoded:
  // "sub/a b%20c.css" becomes "/sub/a b c.css", while the plus in "a+b.js" stays.
  const std::vector<KeyCase> cases = {
      {"/", "index.html", "/index.html"},
      {"/", "sub/deep/a.js", "/sub/deep/a.js"},
      {"", "sub/a b%20c.css", "/sub/a b c.css"},
      {"/", "a+b.js", "/a+b.js"},
      {"/static", "sub/x.txt", "/static/sub/x.txt"},
      {"/static/", "y.txt", "/static/y.txt"},
  };
  for (const auto& c : cases) {
    WriteText(root / c.File, c.File);
    // The files pile up in the root from case to case, but a new pool each time holds keys of the
    // current prefix only.
    FileCachePool pool;
    EXPECT_TRUE(pool.InsertPath(root.Path().string(), c.Prefix));
    EXPECT_EQ(Cached(pool, c.Key), c.File) << c.Prefix << " " << c.File;
    // Keys are case-sensitive: index.html is on disk from the first case on, yet the upper-case
    // key finds nothing.
    EXPECT_EQ(Cached(pool, "/INDEX.HTML"), "<none>");
  }
}

TEST(FileCachePoolTests, RegistersAFolderOnceAndForgetsItOnRemove) {
  TempFolder root;
  WriteText(root / "a.txt", "a");
  WriteText(root / "b.txt", "b");
  FileCachePool pool;
  EXPECT_TRUE(pool.InsertPath(root.Path().string()));
  // Registering the same folder again succeeds and adds nothing, so the size stays 2.
  EXPECT_TRUE(pool.InsertPath(root.Path().string()));
  EXPECT_EQ(pool.Size(), 2);
  EXPECT_FALSE(pool.RemovePath("/not/registered"));
  EXPECT_EQ(pool.Size(), 2);
  EXPECT_TRUE(pool.RemovePath(root.Path().string()));
  EXPECT_TRUE(pool.Empty());
  EXPECT_FALSE(pool.FindPath(root.Path().string()));
}

TEST(FileCachePoolTests, AnUnreadableFileIsSkippedAndReported) {
  TempFolder root;
  WriteText(root / "a.txt", "a");
  // A link to a missing target cannot be opened under any user, unlike a file with its permissions
  // removed. Its name sorts between the other two, so in name order a good file follows the
  // failure.
  fs::create_symlink(root / "nowhere", root / "m-dangling.txt");
  WriteText(root / "z.txt", "z");
  FileCachePool pool;
  EXPECT_FALSE(pool.InsertPath(root.Path().string()));
  EXPECT_EQ(Cached(pool, "/a.txt"), "a");
  EXPECT_EQ(Cached(pool, "/z.txt"), "z");
}

TEST(FileCachePoolTests, AMissingFolderStaysRegisteredUnwatched) {
  TempFolder root;
  FileCachePool pool;
  // False here means that loading failed, not that the folder was refused: FindPath still knows
  // it.
  EXPECT_FALSE(pool.InsertPath((root / "missing").string()));
  EXPECT_TRUE(pool.FindPath((root / "missing").string()));
}

TEST(FileCachePoolTests, SkipsWhatIsNoRegularFileAndFollowsNoDirectoryLink) {
  TempFolder root;
  WriteText(root / "a.txt", "a");
  // Opening a pipe that has no writer would block, so the pool has to pass over it without trying
  // to read.
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  // The link leads back to the root; following it would add a.txt again under /loop, and the size
  // would exceed 1.
  fs::create_directory_symlink(root.Path(), root / "loop");
  FileCachePool pool;
  pool.InsertPath(root.Path().string());
  EXPECT_EQ(Cached(pool, "/a.txt"), "a");
  EXPECT_EQ(pool.Size(), 1);
}

TEST(FileCachePoolTests, FollowsWritesDeletionsAndMovesOfFilesAndFolders) {
  for (const std::string prefix : {"/", "/p"}) {
    TempFolder root;
    TempFolder outside;
    WriteText(root / "index.html", "old");
    fs::create_directories(root / "dir");
    WriteText(root / "dir" / "a.js", "a");
    FileCachePool pool;
    ASSERT_TRUE(pool.InsertPath(root.Path().string(), prefix));
    // Keys below add their own slash, so "/" becomes empty: "/index.html" for the first prefix,
    // "/p/index.html" for the second.
    const std::string base = prefix == "/" ? "" : prefix;

    WriteText(root / "index.html", "new");
    EXPECT_TRUE(WaitUntil([&] { return Cached(pool, base + "/index.html") == "new"; })) << prefix;

    fs::remove(root / "index.html");
    EXPECT_TRUE(WaitUntil([&] { return Cached(pool, base + "/index.html") == "<none>"; })) << prefix;

    fs::rename(root / "dir", root / "moved");
    EXPECT_TRUE(WaitUntil([&] {
      return Cached(pool, base + "/moved/a.js") == "a" && Cached(pool, base + "/dir/a.js") == "<none>";
    })) << prefix;

    // A folder that appears is watched too.
    fs::create_directories(root / "new" / "inner");
    // The file may be written before the new folders are watched, so the pool must also pick up
    // what a folder already contains when it appears.
    WriteText(root / "new" / "inner" / "b.css", "b");
    EXPECT_TRUE(WaitUntil([&] { return Cached(pool, base + "/new/inner/b.css") == "b"; })) << prefix;

    // The target lies outside the watched tree, so the entries must go without any new name to
    // move them to.
    fs::rename(root / "moved", outside / "gone");
    EXPECT_TRUE(WaitUntil([&] { return Cached(pool, base + "/moved/a.js") == "<none>"; })) << prefix;

    WriteText(outside / "c.txt", "c");
    // Written elsewhere first, the file enters the folder by a move alone, with no write inside it
    // to notice.
    fs::rename(outside / "c.txt", root / "c.txt");
    EXPECT_TRUE(WaitUntil([&] { return Cached(pool, base + "/c.txt") == "c"; })) << prefix;
  }
}

TEST(FileCachePoolTests, TheFilterLimitsOnlyTheWatcher) {
  TempFolder root;
  WriteText(root / "a.txt", "a");
  FileCachePool pool;
  pool.InsertPath(root.Path().string(), "/", "*.html");
  EXPECT_EQ(Cached(pool, "/a.txt"), "a");
  // Written before c.html on purpose: once c.html is cached, the watcher has had its chance at
  // b.txt, which makes the final check meaningful.
  WriteText(root / "b.txt", "b");
  WriteText(root / "c.html", "c");
  ASSERT_TRUE(WaitUntil([&] { return Cached(pool, "/c.html") == "c"; }));
  EXPECT_EQ(Cached(pool, "/b.txt"), "<none>");
}

TEST(FileCachePoolTests, NothingChangesOnceTheFolderIsRemoved) {
  TempFolder root;
  FileCachePool pool;
  pool.InsertPath(root.Path().string());
  pool.RemovePath(root.Path().string());
  WriteText(root / "late.txt", "late");
  // There is no event to wait for when nothing should happen, so a fixed pause gives a leftover
  // watcher time to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Cached(pool, "/late.txt"), "<none>");
}

}  // namespace
}  // namespace Corvane
