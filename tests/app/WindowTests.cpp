// The real window, driven with mouse and key events against test players over loopback sockets.
// With CASTWELL_SCREENSHOTS=DIR each screen it passes is saved there as a PNG.

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <sstream>

#include <standin/PlayerDevice.h>
#include <standin/StandinPlayer.h>
#include "TestPlatform.h"
#include "TestPlayer.h"
#include "views/AppShell.h"
#include "views/CastwellApp.h"
#include "views/ControlView.h"
#include "views/MultiWindowsSeamraPlayerControlView.h"
#include "views/OrvixPlayerControlView.h"
#include "views/PlayerListView.h"
#include "views/PlayerSettingView.h"
#include "views/Toast.h"

using namespace Castwell;
using namespace Castwell::Testing;

namespace {

// In milliseconds. The waits poll and return as soon as their condition holds, so a generous limit
// costs time only when a step fails.
constexpr int kStepTimeout = 10000;

/// The first visible item named `name` in the visual tree under `root`, popups included.
QQuickItem* Visible(QQuickItem* root, const QString& name) {
  // A hidden item ends the search of its whole subtree, so two dialogs may use the same button
  // name as long as only one of them is visible.
  if (!root || !root->isVisible()) return nullptr;
  // An item with the right name but no width cannot be clicked, so it is passed over; its children
  // are still searched.
  if (root->objectName() == name && root->width() > 0) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = Visible(child, name)) return found;
  }
  return nullptr;
}

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string, so a
// copy that never arrived differs from any original with content.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

/// One app with its window, over a test platform whose probes find the given players.
class WindowFixture {
 public:
  // The vector of found players is shared with the probes, so players that a test adds with Find
  // after construction can still be discovered. The default size is a narrow portrait window.
  explicit WindowFixture(QSize size = QSize(390, 844))
      : m_found(std::make_shared<std::vector<FoundPlayer>>()),
        m_app(m_platform.Value, CastwellApp::Parts{ProbesFinding(m_found), ChannelFilePush()}) {
    // The root context is filled before the load, because the bindings in Main.qml are evaluated
    // while it loads.
    m_app.Expose(*m_engine.rootContext());
    m_engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    // A failed load leaves no root object; value(0) and the cast then give null. Item and Click
    // cope with a null window, while Snap and Type's key events need a real one.
    m_window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().value(0));
    if (m_window) {
      m_window->resize(size);
      if (!QTest::qWaitForWindowExposed(m_window)) qWarning() << "window not exposed";
    }
    m_app.Start();
  }

  /// Lets the app's sequences end before it goes, so none is left suspended.
  ~WindowFixture() {
    // This runs in the destructor body, while all members are still alive. qWaitFor keeps the
    // event loop turning, which the unfinished sequences need in order to end.
    const bool idle = QTest::qWaitFor(
        [&] {
          return !m_app.Setting().Applying() && !m_app.Setting().Loading() && !m_app.Control().Waiting() &&
                 !m_app.Single().Busy() && !m_app.Multi().Busy() && !m_app.List().Refreshing();
        },
        kStepTimeout);
    if (!idle) qWarning() << "the app was still busy when its test ended";
  }

  // Takes the name first, although FoundPlayer holds the endpoint first. The tests call it before
  // PassConsent, so the players are known by the time the list appears.
  void Find(const std::string& name, const std::string& endpoint) { m_found->push_back({endpoint, name}); }
  TestPlatform& Platform() { return m_platform; }
  CastwellApp& App() { return m_app; }
  QQuickWindow* Window() { return m_window; }

  QQuickItem* Item(const QString& name) const {
    return m_window ? Visible(m_window->contentItem(), name) : nullptr;
  }
  // Searches by QObject ownership rather than by visual parent, so it also finds dialogs and
  // popups that are closed or are not items. The root objects themselves are not matched.
  QObject* Object(const QString& name) const {
    for (QObject* root : m_engine.rootObjects()) {
      if (QObject* found = root->findChild<QObject*>(name)) return found;
    }
    return nullptr;
  }

  /// Waits until the item is visible, then clicks its centre.
  bool Click(const QString& name) {
    // Waiting here spares callers a separate wait for the view that holds the control. A true
    // result means only that the click was sent, so tests then wait for the app's state to change.
    if (!QTest::qWaitFor([&] { return Item(name) != nullptr; }, kStepTimeout)) {
      qWarning() << "no visible item" << name;
      return false;
    }
    QQuickItem* item = Item(name);
    ScrollIntoView(item);
    // The centre is taken after the scroll, since scrolling moves the item within the scene.
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
    return true;
  }
  /// Scrolls every list or page around `item` so that the item lies inside it.
  void ScrollIntoView(QQuickItem* item) {
    // Goes from the nearest parent outwards, because a list may itself lie inside a scrolling page
    // and both may need to move.
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
      if (!up->inherits("QQuickFlickable")) continue;
      auto* content = up->property("contentItem").value<QQuickItem*>();
      if (!content) continue;
      // A position within the content item does not change as the area scrolls, so it can be
      // compared with contentY directly.
      const QPointF at = item->mapToItem(content, QPointF(0, 0));
      const double top = up->property("contentY").toDouble();
      if (at.y() < top || at.y() + item->height() > top + up->height()) {
        // Puts the item in the middle of the area, but never above the start of the content. With
        // an area 600 high, an item 60 high at y 900 gives 900 + 30 - 300 = 630; one at y 100
        // gives a negative value, hence 0.
        up->setProperty("contentY", std::max(0.0, at.y() + item->height() / 2 - up->height() / 2));
        // Lets the new position take effect before the next outer area is measured.
        QTest::qWait(50);
      }
    }
  }
  /// Lets a closing popup's fade end, so that it takes no further click.
  static void Settle() { QTest::qWait(400); }
  bool Type(const QString& field, const QString& text) {
    // The click gives the field the keyboard focus; without it the key events would go elsewhere.
    if (!Click(field)) return false;
    // Each character travels as the event's text with no real key code, so any character can be
    // typed whatever the keyboard layout.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::KeyAction::Click, m_window, Qt::Key_unknown, c, {});
    return true;
  }
  /// Answers the open file dialog with `path`, as a user choosing it does.
  void ChooseFile(const QString& path) {
    // A failed QVERIFY in a helper returns from the helper alone. The failure is recorded, but the
    // calling test carries on with its next line.
    QObject* dialog = Object(QStringLiteral("fileDialog"));
    QVERIFY(dialog);
    // The picker must be waiting for an answer before Finish can supply one.
    QTRY_VERIFY_WITH_TIMEOUT(m_platform.Picker.Busy(), kStepTimeout);
    // The dialog's own file view is the platform's; its answer reaches the app as a chosen URL.
    m_platform.Picker.Finish(QUrl::fromLocalFile(path));
    // Finishing the picker does not involve the dialog object, so it is closed by name here, as no
    // user is there to do it.
    QMetaObject::invokeMethod(dialog, "close");
    Settle();
  }
  void Snap(const QString& name) {
    // Without the variable this returns before the delay below, so ordinary runs are not slowed.
    const QString dir = qEnvironmentVariable("CASTWELL_SCREENSHOTS");
    if (dir.isEmpty()) return;
    QTest::qWait(400);  // let animations settle
    QDir().mkpath(dir);
    // The size is part of the name, as in 01-consent-390x844.png, so the narrow and the wide test
    // can save the same screen without overwriting each other.
    m_window->grabWindow().save(QDir(dir).filePath(
        QStringLiteral("%1-%2x%3.png").arg(name).arg(m_window->width()).arg(m_window->height())));
  }

  /// Adds a media entry for the local file `path` on the settings page, through the editor.
  void AddPickedMedia(const QString& path) {
    // The settings page must already be showing. The new entry is not checked here; callers wait
    // for the media count to grow by one.
    QVERIFY(Click(QStringLiteral("btnAddMedia")));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.Setting().Editor().Shown(), kStepTimeout);
    QVERIFY(Click(QStringLiteral("btnPlayPath")));
    ChooseFile(path);
    QVERIFY(Click(QStringLiteral("btnSave")));
    Settle();
  }

  /// Consent, then the list with the found players and their checks.
  void PassConsent() {
    // Waits only until the list is shown. Rows and their checks may still be arriving, so tests
    // that depend on them wait for the row count or for Refreshing to end.
    QVERIFY(Click(QStringLiteral("agreeButton")));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.List().Shown(), kStepTimeout);
  }

 private:
  // The order of these members matters: m_app is built from m_found and m_platform, so they come
  // first. Destruction runs the other way, so the engine and its QML go before the app objects
  // they are bound to.
  std::shared_ptr<std::vector<FoundPlayer>> m_found;
  TestPlatform m_platform;
  CastwellApp m_app;
  QQmlApplicationEngine m_engine;
  // Owned by the engine as its root object, so it is not deleted here.
  QQuickWindow* m_window = nullptr;
};

// Each test builds its own scratch folder, player and fixture, so the tests do not depend on their
// order. The warning list is the only state they share.
class WindowTests : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The style has to be chosen before any QML that imports the controls is loaded, hence once
    // here rather than in the fixture.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    qputenv("QML_DISABLE_DISK_CACHE", "1");
  }
  void init() { m_warnings.clear(); }
  void cleanup() { QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join('\n'))); }

  void MainRoadPushesAPickedFileIdenticalToThePlayer();
  void MainRoadOnTheStandinPlayer();
  void WrongPasswordReturnsToTheList();
  void PlayerThatDiesInMidPushReturnsToTheList();
  void PlayerThatAnswersRubbishLeavesTheWindowUsable();
  void HiddenViewsScrollBackToTheTop();
  void WideWindowShowsEveryScreen();

 public:
  // Static and public because the message handler is a plain function with no test object to
  // reach.
  static QStringList m_warnings;
};

QStringList WindowTests::m_warnings;

void WindowTests::MainRoadPushesAPickedFileIdenticalToThePlayer() {
  // Declared in the order scratch, player, window, so that the window goes first at the end, then
  // the player, and the folder last, when nobody uses it any more.
  QTemporaryDir scratch;
  TestPlayer player(scratch.filePath(QStringLiteral("player")).toStdString(), "kLorvend");
  WindowFixture ui;
  QVERIFY(ui.Window());
  ui.Find("客厅播放器", player.Address());
  ui.Snap(QStringLiteral("01-consent"));
  ui.PassConsent();
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().List().Rows().Count() == 1, kStepTimeout);
  QTRY_VERIFY_WITH_TIMEOUT(!ui.App().List().Refreshing(), kStepTimeout);
  ui.Snap(QStringLiteral("02-player-list"));

  QVERIFY(ui.Click(QStringLiteral("playerRow_") + QString::fromStdString(player.Address())));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Single().Shown() && !ui.App().Single().Busy(), kStepTimeout);
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().Single().CycleMode(), QStringLiteral("orvix-listloop"), kStepTimeout);
  QCOMPARE(ui.App().Single().Volume(), 0.35);
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().Single().Media().Count(), 2, kStepTimeout);
  ui.Snap(QStringLiteral("03-control"));
  QVERIFY(ui.Click(QStringLiteral("btnPlay")));
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        // The player's side writes the record too, so reads take its mutex. The lambda is called
        // anew at each poll and unlocks on return, which lets the player add messages in between.
        std::lock_guard lock(player.Record().Mutex);
        return !player.Record().Messages.empty() && player.Record().Messages.back() == "orvix-play";
      }(),
      kStepTimeout);

  QVERIFY(ui.Click(QStringLiteral("btnSetting")));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Setting().Panel() != nullptr, kStepTimeout);
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().Setting().Media().Count(), 2, kStepTimeout);
  ui.Snap(QStringLiteral("04-settings"));

  const QString local = scratch.filePath(QStringLiteral("片段.mp4"));
  {
    // The inner block closes the file, so all its bytes are on disk before the app is asked to
    // read it.
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray bytes(300 * 1024, '\0');
    // Gives 0, 31, 62 and so on, repeating every 251 bytes. As 251 is prime, blocks of a
    // power-of-two size differ from one another, so a swapped, lost or repeated block would show
    // in the comparison.
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    file.write(bytes);
  }
  QVERIFY(ui.Click(QStringLiteral("btnAddMedia")));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Setting().Editor().Shown(), kStepTimeout);
  QVERIFY(ui.Click(QStringLiteral("btnPlayPath")));
  ui.ChooseFile(local);
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().Setting().Editor().FileName(), QStringLiteral("片段.mp4"), kStepTimeout);
  QVERIFY(ui.Type(QStringLiteral("parameter"), QStringLiteral("loop=1")));
  ui.Snap(QStringLiteral("05-media-editor"));
  QVERIFY(ui.Click(QStringLiteral("btnSave")));
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().Setting().Media().Count(), 3, kStepTimeout);
  // The editor has to finish fading out, or it would take the click meant for the update button.
  ui.Settle();

  QVERIFY(ui.Click(QStringLiteral("btnUpdate")));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Setting().PushShown(), kStepTimeout);
  ui.Snap(QStringLiteral("06-push"));
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        std::lock_guard lock(player.Record().Mutex);
        return !player.Record().ConfigsReceived.empty();
      }(),
      kStepTimeout);
  // The config reaching the player is not yet the end of the push. Only after the closing message
  // are the file and the record compared.
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().Setting().PushMessage(), QStringLiteral("推送完成"), kStepTimeout);
  QCOMPARE(ReadAll(player.Dir() / "片段.mp4"), ReadAll(local.toStdString()));
  // Being the last guard declared, it is released before the window and the player are torn down,
  // so neither has to wait for it.
  std::lock_guard lock(player.Record().Mutex);
  QCOMPARE(player.Record().UpdateModes, 1);
  const auto sent = nlohmann::ordered_json::parse(player.Record().ConfigsReceived.back());
  QCOMPARE(sent["MediaInfoList"].size(), 3u);
  // The config names the picked file by its full local path behind a marker, while the player
  // stores the file under its bare name, as the comparison above shows.
  QCOMPARE(sent["MediaInfoList"][2]["FilePath"].get<std::string>(), "#Path=" + local.toStdString());
  QCOMPARE(sent["MediaInfoList"][2]["Id"].get<int>(), 3);
  // The test never edits this entry or the two player fields below, so these checks show that a
  // push sends existing settings along with the new one.
  QCOMPARE(sent["MediaInfoList"][1]["MediaType"].get<int>(), 3);
  QCOMPARE(sent["PlayerInfo"]["DefaultPlayPath"].get<std::string>(), "D:\\media\\intro.mp4");
  QCOMPARE(sent["PlayerInfo"]["Vendor"].get<std::string>(), "kept");
}

void WindowTests::MainRoadOnTheStandinPlayer() {
  QTemporaryDir scratch;
  Standin::StandinPlayer player({.Edition = "tapwellplayer",
                                 .Port = 0,
                                 .Name = "前台",
                                 .Folder = scratch.filePath(QStringLiteral("player")).toStdString(),
                                 .Password = "kLorvend",
                                 .UseBeacon = false});
  // Port 0 asks the system for a free port, so the real number is known only once the player has
  // started.
  player.Start();
  const std::string address = "127.0.0.1:" + std::to_string(player.Port());
  WindowFixture ui;
  ui.Find("前台", address);
  ui.PassConsent();
  QVERIFY(ui.Click(QStringLiteral("playerRow_") + QString::fromStdString(address)));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Single().Shown() && !ui.App().Single().Busy(), kStepTimeout);
  // Only a change from this text is awaited, so the test does not depend on the player's wording.
  const QString before = ui.App().Single().StateText();
  QVERIFY(ui.Click(QStringLiteral("btnPause")));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Single().StateText() != before, kStepTimeout);
  QVERIFY(ui.Click(QStringLiteral("btnSetting")));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Setting().Panel() != nullptr && !ui.App().Setting().Loading(),
                           kStepTimeout);
  // Taken as the baseline after loading has ended; read earlier, it could miss entries and spoil
  // the later entries + 1 checks.
  const int entries = ui.App().Setting().Media().Count();

  const QString local = scratch.filePath(QStringLiteral("宣传片.mp4"));
  {
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Writes 0, 7919, 15838 and so on, one number a line. No line repeats, so a missing or doubled
    // piece changes the content.
    for (int i = 0; i < 5000; ++i) file.write(QByteArray::number(i * 7919).append('\n'));
  }
  ui.AddPickedMedia(local);
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().Setting().Media().Count(), entries + 1, kStepTimeout);
  QVERIFY(ui.Click(QStringLiteral("btnUpdate")));
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().Setting().PushMessage(), QStringLiteral("推送完成"), kStepTimeout);
  QCOMPARE(ReadAll(player.Device().Folder() / "宣传片.mp4"), ReadAll(local.toStdString()));
  // The push must also take the player out of update mode again, not just deliver the file.
  QVERIFY(!player.Device().InUpdateMode());
  const auto stored = nlohmann::ordered_json::parse(player.Device().GetPlayerConfig());
  QVERIFY2(static_cast<int>(stored["MediaInfoList"].size()) == entries + 1,
           qPrintable(ui.Platform().Log.Lines().join('\n')));
  // In the player's stored config the new entry holds just the file name, without the local
  // folder.
  QCOMPARE(stored["MediaInfoList"].back()["FilePath"].get<std::string>(), std::string("宣传片.mp4"));
}

void WindowTests::WrongPasswordReturnsToTheList() {
  QTemporaryDir scratch;
  // This password differs from the one the other tests' players share. Nothing is typed in any of
  // them, so the login is refused here.
  Standin::StandinPlayer player({.Edition = "orvixplayer",
                                 .Port = 0,
                                 .Name = "书房",
                                 .Folder = scratch.filePath(QStringLiteral("player")).toStdString(),
                                 .Password = "another",
                                 .UseBeacon = false});
  player.Start();
  const std::string address = "127.0.0.1:" + std::to_string(player.Port());
  WindowFixture ui;
  ui.Find("书房", address);
  ui.PassConsent();
  QVERIFY(ui.Click(QStringLiteral("playerRow_") + QString::fromStdString(address)));
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().Tips().Text(), QStringLiteral("无法连接播放器，密码错误"), kStepTimeout);
  ui.Snap(QStringLiteral("07-wrong-password"));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().List().Shown(), kStepTimeout);
  // A refused login must not leave a client behind in the shared state.
  QVERIFY(!ui.App().Global().rpcClient);
}

void WindowTests::PlayerThatDiesInMidPushReturnsToTheList() {
  QTemporaryDir scratch;
  TestPlayer player(scratch.filePath(QStringLiteral("player")).toStdString(), "kLorvend");
  // Set before the window exists, so the app cannot yet be talking to the player.
  player.Record().DieOnPush = true;
  WindowFixture ui;
  ui.Find("会议室", player.Address());
  ui.PassConsent();
  QVERIFY(ui.Click(QStringLiteral("playerRow_") + QString::fromStdString(player.Address())));
  QVERIFY(ui.Click(QStringLiteral("btnSetting")));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Setting().Panel() != nullptr, kStepTimeout);
  const QString local = scratch.filePath(QStringLiteral("clip.mp4"));
  {
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
  }
  ui.AddPickedMedia(local);
  QVERIFY(ui.Click(QStringLiteral("btnUpdate")));
  // Only the start is compared, as the rest of the message varies; the whole text is printed on
  // failure.
  QTRY_VERIFY2_WITH_TIMEOUT(ui.App().Tips().Text().startsWith(QStringLiteral("播放器断开连接:")),
                            qPrintable(ui.App().Tips().Text()), kStepTimeout);
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().List().Shown(), kStepTimeout);
  // The push sequence has to end by itself after the connection is lost, or the settings page
  // would remain busy.
  QTRY_VERIFY_WITH_TIMEOUT(!ui.App().Setting().Applying(), kStepTimeout);
  std::lock_guard lock(player.Record().Mutex);
  // The player died before any config reached it, so the push was really cut off midway.
  QVERIFY(player.Record().ConfigsReceived.empty());
}

void WindowTests::PlayerThatAnswersRubbishLeavesTheWindowUsable() {
  QTemporaryDir scratch;
  TestPlayer player(scratch.filePath(QStringLiteral("player")).toStdString(), "kLorvend");
  player.Record().Rubbish = true;
  WindowFixture ui;
  ui.Find("<b>坏</b>播放器", player.Address());
  ui.PassConsent();
  QVERIFY(ui.Click(QStringLiteral("playerRow_") + QString::fromStdString(player.Address())));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Single().Shown(), kStepTimeout);
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Tips().Shown(), kStepTimeout);
  QTRY_VERIFY_WITH_TIMEOUT(!ui.App().Single().Busy(), kStepTimeout);
  QCOMPARE(ui.App().Single().Media().Count(), 0);
  QVERIFY(ui.Click(QStringLiteral("btnSetting")));
  QTRY_VERIFY_WITH_TIMEOUT(!ui.App().Setting().Loading(), kStepTimeout);
  // Loading has ended but no panel was built from the unusable answers. The page must still be
  // possible to leave, which the two back clicks below show: first to the control view, then to
  // the list.
  QVERIFY(ui.App().Setting().Panel() == nullptr);
  ui.Snap(QStringLiteral("08-rubbish-settings"));
  QVERIFY(ui.Click(QStringLiteral("backButton")));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Control().Shown(), kStepTimeout);
  QVERIFY(ui.Click(QStringLiteral("backButton")));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().List().Shown(), kStepTimeout);
}

void WindowTests::HiddenViewsScrollBackToTheTop() {
  constexpr int kEntries = 24;
  constexpr int kOtherRows = 14;
  constexpr double kScrolled = 300;
  QTemporaryDir scratch;
  TestPlayer player(scratch.filePath(QStringLiteral("player")).toStdString(), "kLorvend");
  int entries = 0;
  {
    std::lock_guard lock(player.Record().Mutex);
    auto& list = player.Record().Config["MediaInfoList"];
    // Counts the entries already in the config as well, so two existing ones would give 2 + 24 =
    // 26.
    entries = static_cast<int>(list.size()) + kEntries;
    for (int i = 0; i < kEntries; ++i) {
      list.push_back({{"Id", i + 1},
                      {"FilePath", "D:/media/clip" + std::to_string(i) + ".mp4"},
                      {"MediaType", 0},
                      {"IsDefaultPlay", false},
                      {"Parameter", ""}});
    }
  }
  WindowFixture ui;
  // Rows of players that do not answer come first, so reaching the real one scrolls the list.
  for (int i = 1; i <= kOtherRows; ++i)
    ui.Find("离线播放器" + std::to_string(i), "127.0.0.1:" + std::to_string(i));
  // Added last, as the fifteenth row, below the fourteen that do not answer.
  ui.Find("客厅播放器", player.Address());
  ui.PassConsent();
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().List().Rows().Count(), kOtherRows + 1, kStepTimeout);
  // A list is its own scroll area; a page's scroll area is the content item of its ScrollView.
  auto scrollArea = [&](const char* name) -> QObject* {
    QObject* item = ui.Object(QString::fromUtf8(name));
    if (!item || item->inherits("QQuickFlickable")) return item;
    return item->property("contentItem").value<QObject*>();
  };
  // Each view is scrolled down, then left by the control that leads on: hidden, it is at its top.
  struct Leaving {
    // The object name of the area to scroll, also printed when a check on it fails.
    const char* Area;
    QString Control;
    // Tells when the next view is up and, where that view is scrolled in the following step, has
    // all its entries.
    std::function<bool()> Left;
  };
  // The order is a path through the app: list, control view, settings, and back to the control
  // view. Each step starts on the view the one before it opened.
  const Leaving steps[] = {
      {"playerRows", QStringLiteral("playerRow_") + QString::fromStdString(player.Address()),
       [&] { return ui.App().Single().Shown() && ui.App().Single().Media().Count() == entries; }},
      {"orvixControlView", QStringLiteral("btnSetting"),
       [&] { return ui.App().Setting().Shown() && ui.App().Setting().Media().Count() == entries; }},
      {"playSettingViewScrollRect", QStringLiteral("backButton"), [&] { return ui.App().Control().Shown(); }},
  };
  for (const Leaving& step : steps) {
    QObject* area = scrollArea(step.Area);
    QVERIFY2(area, step.Area);
    area->setProperty("contentY", kScrolled);
    // Proves that the area really moved. With content too short to scroll, the last check would
    // pass without testing anything.
    QVERIFY2(!area->property("atYBeginning").toBool(), step.Area);
    QVERIFY(ui.Click(step.Control));
    QTRY_VERIFY2_WITH_TIMEOUT(step.Left(), step.Area, kStepTimeout);
    // Reads the same object after its view was left, which works because views are hidden rather
    // than destroyed.
    QVERIFY2(area->property("atYBeginning").toBool(), step.Area);
  }
}

void WindowTests::WideWindowShowsEveryScreen() {
  QTemporaryDir scratch;
  TestPlayer player(scratch.filePath(QStringLiteral("player")).toStdString(), "kLorvend");
  WindowFixture ui(QSize(800, 1280));
  ui.Find("客厅播放器", player.Address());
  ui.Snap(QStringLiteral("01-consent"));
  ui.PassConsent();
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().List().Rows().Count(), 1, kStepTimeout);
  QTRY_VERIFY_WITH_TIMEOUT(!ui.App().List().Refreshing(), kStepTimeout);
  ui.Snap(QStringLiteral("02-player-list"));
  QVERIFY(ui.Click(QStringLiteral("addButton")));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().List().AddDialogShown(), kStepTimeout);
  ui.Snap(QStringLiteral("09-add-player"));
  // Pressed with the fields still empty, so the app must answer with the tip about incomplete
  // details. The dialog stays open and is closed next.
  QVERIFY(ui.Click(QStringLiteral("btnAdd")));
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().Tips().Text(), QStringLiteral("信息填写不完整"), kStepTimeout);
  QVERIFY(ui.Click(QStringLiteral("btnClose")));
  ui.Settle();
  QVERIFY(ui.Click(QStringLiteral("passwordButton")));
  ui.Snap(QStringLiteral("10-password"));
  QVERIFY(ui.Click(QStringLiteral("btnClose")));
  // Both dialogs have a button named btnClose, and a fading one would still take clicks.
  ui.Settle();
  QVERIFY(ui.Click(QStringLiteral("aboutButton")));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Shell().AboutShown(), kStepTimeout);
  ui.Snap(QStringLiteral("11-about"));
  QVERIFY(ui.Click(QStringLiteral("backButton")));
  // Passes a press time one millisecond over the threshold instead of holding the mouse down. The
  // same call below switches the console off again.
  ui.App().Shell().LogoReleased(AppShell::kConsoleSwitchMs + 1);
  ui.Snap(QStringLiteral("12-debug-console"));
  ui.App().Shell().LogoReleased(AppShell::kConsoleSwitchMs + 1);
  // A popup takes clicks until its closing fade has ended, which under load outlasts a settle.
  QObject* console = ui.Object(QStringLiteral("debugConsole"));
  QVERIFY(console);
  QTRY_VERIFY_WITH_TIMEOUT(!console->property("visible").toBool(), kStepTimeout);
  QVERIFY(ui.Click(QStringLiteral("playerRow_") + QString::fromStdString(player.Address())));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().Single().Shown() && !ui.App().Single().Busy(), kStepTimeout);
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().Single().Media().Count(), 2, kStepTimeout);
  ui.Snap(QStringLiteral("03-control"));
  QVERIFY(ui.Click(QStringLiteral("btnSetting")));
  QTRY_COMPARE_WITH_TIMEOUT(ui.App().Setting().Media().Count(), 2, kStepTimeout);
  ui.Snap(QStringLiteral("04-settings"));
  {
    // The running player turns into another type, so opening the same row after going back must
    // lead to the multi-window view.
    std::lock_guard lock(player.Record().Mutex);
    player.Record().Type = "multiwindowsseamraplayer";
    // One Id is a number and the other a string; both entries must turn into buttons.
    player.Record().MediaList =
        R"([{"Id": 7, "Info": "左屏：宣传片"}, {"Id": "b", "Info": "右屏：图片轮播"}])";
    player.Record().DeviceState = "窗口1：播放中\n窗口2：暂停";
  }
  QVERIFY(ui.Click(QStringLiteral("backButton")));
  QVERIFY(ui.Click(QStringLiteral("backButton")));
  QTRY_VERIFY_WITH_TIMEOUT(ui.App().List().Shown() && !ui.App().List().Refreshing(), kStepTimeout);
  QVERIFY(ui.Click(QStringLiteral("playerRow_") + QString::fromStdString(player.Address())));
  QTRY_VERIFY2_WITH_TIMEOUT(ui.App().Multi().Media().Count() == 2,
                            qPrintable(ui.Platform().Log.Lines().join('\n')), kStepTimeout);
  QTRY_VERIFY_WITH_TIMEOUT(!ui.App().Multi().Busy(), kStepTimeout);
  ui.Snap(QStringLiteral("13-multi-window"));
  // The command is built from the entry's Id, so Id 7 gives orvix-7.
  QCOMPARE(ui.App().Multi().Media().Buttons()[0].Command, std::string("orvix-7"));
}

namespace {

QtMessageHandler g_previous = nullptr;

/// Any warning from QML is a failure of the test that caused it.
void CollectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Keeps only warnings that mention a qrc path or QML. The fixture's own, such as the one for a
  // window not exposed, contain neither and are just passed on.
  if (type == QtWarningMsg &&
      (message.contains(QStringLiteral("qrc:/")) || message.contains(QStringLiteral("QML")))) {
    WindowTests::m_warnings.append(message);
  }
  if (g_previous) g_previous(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  g_previous = qInstallMessageHandler(CollectWarnings);
  WindowTests tests;
  // qExec returns the number of failed tests, so the process exits with zero only when all pass.
  return QTest::qExec(&tests, argc, argv);
}

#include "WindowTests.moc"
