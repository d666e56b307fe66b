// The finer rules of the views, on their C++ objects.

#include <QSignalSpy>
#include <QtTest>

#include <QDBusServer>

#include <atomic>
#include <fstream>
#include <mutex>

#include <corvane/core/GlobalEnvironment.h>

#include <app/views/model/DeviceState.h>
#include <app/views/model/StoredPlayers.h>
#include <app/views/model/Tools.h>
#include "TestPlatform.h"
#include "TestPlayer.h"
#include "platform/ScreenKeeper.h"
#include "views/AppShell.h"
#include "views/CastwellApp.h"
#include "views/ConfigPanel.h"
#include "views/ControlView.h"
#include "views/MediaEntryModel.h"
#include "views/MediaSettingView.h"
#include "views/OrvixPlayerControlView.h"
#include "views/PlayerListView.h"
#include "views/PlayerPassword.h"
#include "views/PlayerSettingView.h"
#include "views/Toast.h"

using namespace Castwell;
using namespace Castwell::Testing;
using Json = nlohmann::ordered_json;

// Every test builds its own objects, and those that need a player run a TestPlayer and wait for
// the app through Qt's event loop, within a time limit.
class ViewRulesTests : public QObject {
  Q_OBJECT

 private slots:
  void ToolsTestAddressesPathsAndNames();
  void DeviceStateIsReadPartByPart();
  void VolumeCommandTruncatesTheSliderValue();
  void StoredPlayersKeepOrderAndRemoveTheMatchingEntry();
  void StoredPlayersNeverOverwriteAFileThatDoesNotParse();
  void PanelConvertsEachRowBothWays();
  void PanelKeepsWhatItCouldNotShow();
  void PanelWritesThePlayPathBackUnlessAFileWasPicked();
  void EditorDecidesTheMediaTypeOnlyForNewOrPickedFiles();
  void MediaListKeepsOneDefaultAndTheDraggedOrder();
  void PasswordFallsBackToTheDefaultSetting();
  void ToastsReplaceTheTextAndHideOnTheFirstTimer();
  void ConsentIsAskedUntilArgeeIsOne();
  void MainSceneSetsThePlatformUpBeforeTheList();
  void ScreenKeeperAsksTheDesktopOrLogsWhyItCannot();
  void ApplyPushesOnlyFilesPickedOnThisDevice();
  void ApplyStopsBeforeSendingWhenTwoFilesShareAName();
  void LeavingTheSettingsPageMidRefreshEndsItsLoading();
  void ApplyReportsARefusedFileAndStillSendsTheConfiguration();
};

void ViewRulesTests::ToolsTestAddressesPathsAndNames() {
  struct IpCase {
    const char* Text;
    bool Valid;
  };
  // Leading zeros are accepted. The newline and the full-width １ catch a pattern whose $ matches
  // before a final newline, or whose digit class takes any Unicode digit.
  for (const IpCase& c : {IpCase{"192.168.1.20", true},
                          {"010.0.0.1", true},
                          {"256.1.1.1", false},
                          {"1.2.3", false},
                          {"1.2.3.4\n", false},
                          {"１.2.3.4", false}}) {
    QCOMPARE(Tools::IsIP(c.Text), c.Valid);
  }
  // Each number is read as decimal and loses its leading zeros: 001 becomes 1 and 010 becomes 10,
  // not the octal 8. A host that is no IPv4 address comes back unchanged.
  QCOMPARE(Tools::DecimalIPHost("192.168.001.010:8890"), std::string("192.168.1.10:8890"));
  QCOMPARE(Tools::DecimalIPHost("host:1"), std::string("host:1"));
  QCOMPARE(Tools::FormatAssetPath("  C:\\\\media\\a.mp4 "), std::string("C:/media/a.mp4"));
  // A run of slashes is not simply squeezed to one: two leave one, as in the line above, three
  // leave two and five leave one.
  QCOMPARE(Tools::FormatAssetPath("a///b"), std::string("a//b"));
  QCOMPARE(Tools::FormatAssetPath("a/////b"), std::string("a/b"));
  QVERIFY(Tools::IsImg("x.JPEG"));
  QVERIFY(!Tools::IsImg("x.Jpg"));
  QVERIFY(Tools::IsStream("rtsp://cam/1"));
  QVERIFY(!Tools::IsStream("HTTP://x"));
  QVERIFY(!Tools::IsStream("https://x"));
  QCOMPARE(Tools::FileNameOf("/storage/emulated/0/Movies/trailer.mp4"), std::string("trailer.mp4"));
}

void ViewRulesTests::DeviceStateIsReadPartByPart() {
  // The blank line is dropped, which leaves four parts: media, state, cycle mode and volume. 35
  // becomes 0.35, and the label turns the order round, with the state before the media name.
  const auto full = ParseDeviceState("片头.mp4\n\n正在播放\n循环状态：列表循环\n音量大小：35");
  QVERIFY(full.Error.empty());
  QCOMPARE(*full.Volume, 0.35);
  QCOMPARE(*full.Label, std::string("正在播放\r\n当前媒体：片头.mp4"));
  QCOMPARE(*full.CycleMode, std::string("列表循环"));

  // A volume without a number sets the error and leaves the label out too, though the parts it is
  // made of are present.
  const auto noNumber = ParseDeviceState("a\nb\n循环状态：单次播放\n音量大小：");
  QVERIFY(!noNumber.Error.empty());
  QVERIFY(!noNumber.Volume && !noNumber.Label);

  // With two parts the last one serves twice, as the state in the label and as the volume. The
  // blank and the \r after 40 do not spoil the number but stay in the label. Volume and Label are
  // filled although Error is set, so an error does not mean an empty result.
  const auto twoLines = ParseDeviceState("片头.mp4\n音量大小：40 \r");
  QCOMPARE(*twoLines.Volume, 0.4);
  QCOMPARE(*twoLines.Label, std::string("音量大小：40 \r\r\n当前媒体：片头.mp4"));
  QVERIFY(!twoLines.CycleMode && !twoLines.Error.empty());

  // 1e400 is beyond the range of a double, and 35abc has text after its number; neither gives a
  // volume, not even the leading 35.
  QVERIFY(!ParseDeviceState("a\nb\nc\n音量大小：1e400").Volume);
  QVERIFY(!ParseDeviceState("a\nb\nc\n音量大小：35abc").Volume);
  QCOMPARE(*ParseDeviceState("a\nb\n循环状态：随机\n音量大小：1").CycleMode, std::string("随机"));
}

void ViewRulesTests::VolumeCommandTruncatesTheSliderValue() {
  QCOMPARE(VolumeCommand(0.999), std::string("orvix-volume-99"));
  // In double, 0.29 * 100 is 28.999999999999996 and 0.57 * 100 is 56.99999999999999, so truncating
  // the plain product would send 28 and 56. Rounding is no way out, as 0.999 must give 99.
  QCOMPARE(VolumeCommand(0.29), std::string("orvix-volume-29"));
  QCOMPARE(VolumeCommand(0.57), std::string("orvix-volume-57"));
  QCOMPARE(VolumeCommand(1.0), std::string("orvix-volume-100"));
}

void ViewRulesTests::StoredPlayersKeepOrderAndRemoveTheMatchingEntry() {
  QTemporaryDir dir;
  Model::StoredPlayers stored(dir.path().toStdString());
  QVERIFY(stored.Read().Players.empty());
  stored.Append("客厅", "192.168.1.2:8890");
  stored.Append("书房", "192.168.1.2:8890");
  stored.Append("客厅", "192.168.1.2:8890");
  QVERIFY(stored.Delete("书房", "192.168.1.2:8890"));
  QVERIFY(!stored.Delete("卧室", "192.168.1.2:8890"));
  const auto players = stored.Read().Players;
  QCOMPARE(players.size(), 2u);
  QCOMPARE(players[0].Name, std::string("客厅"));
  std::ifstream in(stored.Path(), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  QVERIFY(text.starts_with(
      "[\n  {\n    \"PlayerName\": \"客厅\",\n    \"PlayerHost\": \"192.168.1.2:8890\"\n  }"));
}

void ViewRulesTests::StoredPlayersNeverOverwriteAFileThatDoesNotParse() {
  QTemporaryDir dir;
  Model::StoredPlayers stored(dir.path().toStdString());
  {
    std::ofstream out(stored.Path());
    out << R"([{"PlayerHost": "10.0.0.1:8890"}, 5, {"PlayerName": "甲", "PlayerHost": "10.0.0.2:8890"}])";
  }
  const auto players = stored.Read().Players;
  // The bare 5 is skipped, and the entry without a name is kept with an empty one.
  QCOMPARE(players.size(), 2u);
  QCOMPARE(players[0].Name, std::string());
  {
    std::ofstream out(stored.Path());
    out << "[{";
  }
  QVERIFY(stored.Read().Failure.has_value());
  // Append must fail rather than start a new list, which would wipe out what is still in the
  // damaged file.
  QVERIFY_THROWS_EXCEPTION(std::exception, stored.Append("乙", "10.0.0.3:8890"));
  std::ifstream in(stored.Path());
  std::string text((std::istreambuf_iterator<char>(in)), {});
  QCOMPARE(text, std::string("[{"));
}

void ViewRulesTests::PanelConvertsEachRowBothWays() {
  ConfigPanel panel(QStringLiteral("Orvix"), Model::PanelKind::Orvix);
  // Several values carry another JSON type than the one Pack writes: SocketType goes from a string
  // to the number 1, ReceivePort from a number to a string, and IsFill from true to 1.
  Json document =
      Json::parse(R"({"PlayerInfo": {"SocketType": "1", "ReceivePort": 8890, "DefaultPlayPath": "a.mp4",
      "Volume": 37, "CycleType": "1", "IsEnableKeyboardControl": "true", "IsFill": true, "Other": [1]},
      "WindowInfo": {"X": 0, "Y": "0", "W": "1920", "H": "1080"}, "MediaInfoList": []})");
  QCOMPARE(panel.Init(&document), std::string());
  QCOMPARE(panel.data(panel.index(4), ConfigPanel::IndexRole).toInt(), 0);  // CycleType 1
  panel.SetIndex(4, 2);
  // The slider's fraction is cut off: 55.9 is stored as 55. The index 2 set above is stored as 3,
  // since CycleType counts from 1 and the index from 0.
  panel.SetVolume(3, 55.9);
  // Pack writes into the document given to Init, so that document must outlive the panel's use of
  // it.
  QCOMPARE(panel.Pack(), std::string());
  const Json& info = document["PlayerInfo"];
  QCOMPARE(info["SocketType"], Json(1));
  QCOMPARE(info["ReceivePort"], Json("8890"));
  QCOMPARE(info["CycleType"], Json(3));
  QCOMPARE(info["Volume"], Json(55));
  QCOMPARE(info["IsFill"], Json(1));
  QCOMPARE(info["IsEnableKeyboardControl"], Json(1));
  QCOMPARE(info["Other"], Json::parse("[1]"));
  QCOMPARE(document["WindowInfo"]["X"], Json("0"));
  QCOMPARE(document.begin().key(), std::string("PlayerInfo"));
}

void ViewRulesTests::PanelKeepsWhatItCouldNotShow() {
  ConfigPanel tapwell(QStringLiteral("Tapwell"), Model::PanelKind::Tapwell);
  Json document = Json::parse(R"({"PlayerInfo": {"SocketType": 1, "ReceivePort": "1", "DefaultPlayPath": "x",
      "Volume": 150, "CycleType": 9, "ScaleMode": "abc"}})");
  QVERIFY(!tapwell.Init(&document).empty());  // ScaleMode is not a number, ViewOrientation is missing
  // Init reported an error, yet the panel can still be packed. Values it cannot show go back as
  // they came, and the missing key stays missing until its row is set, as row 6 is below.
  QCOMPARE(tapwell.Pack(), std::string());
  const Json& info = document["PlayerInfo"];
  QCOMPARE(info["Volume"], Json(150));
  QCOMPARE(info["CycleType"], Json(9));
  QCOMPARE(info["ScaleMode"], Json("abc"));
  QVERIFY(!info.contains("ViewOrientation"));
  tapwell.SetIndex(6, 1);
  QCOMPARE(tapwell.Pack(), std::string());
  QCOMPARE(document["PlayerInfo"]["ViewOrientation"], Json(1));

  ConfigPanel orvix(QStringLiteral("Orvix"), Model::PanelKind::Orvix);
  Json noWindow = Json::parse(R"({"PlayerInfo": {"SocketType": 0, "DefaultPlayPath": "x", "CycleType": 1}})");
  QCOMPARE(orvix.Init(&noWindow), std::string());
  // The missing WindowInfo comes to light only in Pack. The PlayerInfo part is filled in all the
  // same, so a Pack that reports an error may still have changed the document.
  QVERIFY(!orvix.Pack().empty());
  QCOMPARE(noWindow["PlayerInfo"]["IsFill"], Json(0));
  QCOMPARE(noWindow["PlayerInfo"]["ReceivePort"], Json(""));
}

void ViewRulesTests::PanelWritesThePlayPathBackUnlessAFileWasPicked() {
  ConfigPanel panel(QStringLiteral("Tapwell"), Model::PanelKind::Tapwell);
  Json document = Json::parse(R"({"PlayerInfo": {"SocketType": 0, "ReceivePort": "1",
      "DefaultPlayPath": "rtsp://cam/1", "Volume": 1, "CycleType": 1, "ScaleMode": 0, "ViewOrientation": 0}})");
  QCOMPARE(panel.Init(&document), std::string());
  QCOMPARE(panel.data(panel.index(2), ConfigPanel::TextRole).toString(), QStringLiteral("1"));
  QCOMPARE(panel.Pack(), std::string());
  QCOMPARE(document["PlayerInfo"]["DefaultPlayPath"], Json("rtsp://cam/1"));
  panel.SetPickedPlayPath(QStringLiteral("/storage/emulated/0/Movies/intro.mp4"));
  QCOMPARE(panel.data(panel.index(2), ConfigPanel::TextRole).toString(), QStringLiteral("intro.mp4"));
  QCOMPARE(panel.Pack(), std::string());
  QCOMPARE(document["PlayerInfo"]["DefaultPlayPath"], Json("#Path=/storage/emulated/0/Movies/intro.mp4"));
}

void ViewRulesTests::EditorDecidesTheMediaTypeOnlyForNewOrPickedFiles() {
  DebugLog log;
  FilePicker picker(log);
  MediaSettingView editor(picker);
  MediaEntryModel media;
  media.Load(Json::parse(R"({"MediaInfoList": [{"Id": 4, "FilePath": "cam", "MediaType": 3,
      "IsDefaultPlay": false}, {"FilePath": "rtsp://cam/2"}]})"));
  editor.SetHandlers([&](const Model::MediaEdit& edit) { media.Save(edit); }, {});
  auto entryAt = [&](int row) { return media.List().At(static_cast<size_t>(row)).Value; };
  struct Case {
    const char* Picked;
    int Type;
  };
  // JPG in capitals gives the image type 1; the mixed-case Jpg gets 0, as a.mp4 does, in line with
  // IsImg.
  for (const Case& c : {Case{"/sdcard/DCIM/a.JPG", 1}, {"/sdcard/DCIM/a.Jpg", 0}, {"/sdcard/a.mp4", 0}}) {
    editor.Open(*media.BeginEdit(std::nullopt));
    editor.PickFile();
    picker.Finish(QUrl::fromLocalFile(QString::fromUtf8(c.Picked)));
    editor.Save();
    Json saved = entryAt(media.Count() - 1);
    QCOMPARE(saved["MediaType"], Json(c.Type));
    QCOMPARE(saved["FilePath"], Json(std::string("#Path=") + c.Picked));
    QCOMPARE(saved.begin().key(), std::string("FilePath"));
  }
  editor.Open(*media.BeginEdit(media.IdAt(0)));
  editor.SetParameter(QStringLiteral("p"));
  editor.Save();
  Json kept = entryAt(0);
  QCOMPARE(kept["MediaType"], Json(3));
  QCOMPARE(kept["Parameter"], Json("p"));
  editor.Open(*media.BeginEdit(media.IdAt(1)));
  editor.Save();
  // This entry came without a MediaType; after a plain Save it holds 2 for its rtsp path.
  QCOMPARE(entryAt(1)["MediaType"], Json(2));
}

void ViewRulesTests::MediaListKeepsOneDefaultAndTheDraggedOrder() {
  MediaEntryModel model;
  model.Load(Json::parse(R"({"MediaInfoList": [{"Id": 9, "FilePath": "A", "IsDefaultPlay": true},
      {"Id": 8, "FilePath": "B"}, {"Id": 7}]})"));
  QCOMPARE(model.Count(), 3);
  Model::MediaEdit edit = *model.BeginEdit(model.IdAt(1));
  edit.IsDefaultPlay = true;
  model.Save(edit);
  // Row 2 goes to the top, giving the order 7, 9, 8 in the loaded ids; B, which took the default
  // from A, is now in row 2.
  model.Move(2, 0);
  QVERIFY(model.data(model.index(2), MediaEntryModel::DefaultRole).toBool());
  Json document = Json::object();
  model.WriteTo(document);
  Json array = document["MediaInfoList"];
  // Ids are not kept: the entry loaded as 7 is now first and has 1. Its missing FilePath is not
  // invented, while its missing IsDefaultPlay is written as false.
  QCOMPARE(array[0]["Id"], Json(1));
  QVERIFY(!array[0].contains("FilePath"));
  QCOMPARE(array[1]["FilePath"], Json("A"));
  QCOMPARE(array[1]["IsDefaultPlay"], Json(false));
  QCOMPARE(array[2]["IsDefaultPlay"], Json(true));
  QCOMPARE(array[0]["IsDefaultPlay"], Json(false));
}

void ViewRulesTests::PasswordFallsBackToTheDefaultSetting() {
  TestPlatform platform;
  GlobalData global;
  PlayerPassword dialog(global, platform.Store, platform.Secrets);
  dialog.Load();
  QCOMPARE(global.password, std::string("kLorvend"));
  // An entry of blanks counts as none and stores the default.
  dialog.Enter(QStringLiteral("   "));
  QCOMPARE(*platform.Secrets.ReadNow(), QStringLiteral("kLorvend"));
  dialog.Enter(QStringLiteral("s3cret"));
  dialog.Open();
  QCOMPARE(dialog.StoredText(), QStringLiteral("s3cret"));
  dialog.Close();
  QCOMPARE(global.password, std::string("s3cret"));
  QFileInfo file(platform.Dir.filePath(QStringLiteral("player-password")));
  // The password file must not be readable by the group or by others, and no log line may hold the
  // password.
  QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
           QFileDevice::Permissions());
  for (const QString& line : platform.Log.Lines()) QVERIFY(!line.contains(QStringLiteral("s3cret")));
}

void ViewRulesTests::ToastsReplaceTheTextAndHideOnTheFirstTimer() {
  DebugLog log;
  Toast toast(log);
  int actions = 0;
  toast.ShowMessage(QStringLiteral("一"), 0.2, [&] { ++actions; });
  QTest::qWait(100);
  toast.ShowMessage(QStringLiteral("二"), 1, [&] { ++actions; });
  QCOMPARE(toast.Text(), QStringLiteral("二"));
  // The first toast's timer ends 200 ms after the start, the second's at about 1100 ms. Waiting at
  // most 600 ms from 100 ms on shows that the first timer hides the second text. Each timer still
  // runs its own action, so the count goes to 1 and later to 2.
  QTRY_VERIFY_WITH_TIMEOUT(!toast.Shown(), 600);
  QCOMPARE(actions, 1);
  QTRY_COMPARE_WITH_TIMEOUT(actions, 2, 2000);
}

void ViewRulesTests::ConsentIsAskedUntilArgeeIsOne() {
  TestPlatform platform;
  // A stored value other than 0 is not enough: 2 must still bring up the question.
  platform.Store.SetInt(QStringLiteral("Argee"), 2);
  CastwellApp app(platform.Value,
                  {ProbesFinding(std::make_shared<std::vector<FoundPlayer>>()), ChannelFilePush()});
  app.Start();
  QVERIFY(app.Shell().ConsentShown());
  app.Shell().OpenPage(QStringLiteral("/Castwell_Privacy.html"));
  QVERIFY(app.Shell().ConsentShown());
  QCOMPARE(platform.OpenedPages.back(), QStringLiteral("/Castwell_Privacy.html"));
  app.Shell().Agree();
  QVERIFY(!app.Shell().ConsentShown());
  // A second Settings object on the same folder reads what was stored, not what the app holds in
  // memory.
  QCOMPARE(Settings(platform.Dir.path()).Int(QStringLiteral("Argee")), 1);
  QVERIFY(app.List().Shown());
  app.Shell().Disagree();
  QVERIFY(platform.QuitAsked);
}

void ViewRulesTests::MainSceneSetsThePlatformUpBeforeTheList() {
  // This option belongs to the whole process, and the app built in the test before has set it too;
  // without the reset the check below would not prove that this app's constructor does so.
  Corvane::GlobalEnvironment::SetOptimizedPlatforms(Corvane::OptimizedPlatforms::None);
  TestPlatform platform;
  platform.Store.SetInt(QStringLiteral("Argee"), 1);
  platform.Log.SetPopupVisible(true);
  CastwellApp app(platform.Value,
                  {ProbesFinding(std::make_shared<std::vector<FoundPlayer>>()), ChannelFilePush()});
  QCOMPARE(Corvane::GlobalEnvironment::GetOptimizedPlatforms(), Corvane::OptimizedPlatforms::EngineHost);
  QCOMPARE(platform.ScreenKeptOn, 0);
  app.Start();
  QCOMPARE(platform.ScreenKeptOn, 1);
  QVERIFY(!platform.Log.PopupVisible());
  QVERIFY(!app.Shell().ConsentShown());
  QVERIFY(app.List().Shown());
}

namespace {

/// The desktop's screen-saver service as the screen keeper sees it: hands out cookies and
/// records the hold given back.
class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  static constexpr uint kCookie = 41;
  QStringList Asked;
  std::optional<uint> Released;

 public slots:
  uint Inhibit(const QString& application, const QString& reason) {
    Asked = {application, reason};
    return kCookie;
  }
  void UnInhibit(uint cookie) { Released = cookie; }
};

/// A private bus of two ends with no bus daemon: `Client` is what the keeper is given; the
/// service end offers `saver` when it is given one.
struct PeerBus {
  QDBusServer Server;
  std::mutex Mutex;
  std::optional<QDBusConnection> ServiceEnd;
  std::atomic<bool> Ready = false;
  std::optional<QDBusConnection> Client;
  QString Name;

  PeerBus(const QString& name, FakeScreenSaver* saver) : Name(name) {
    // The direct connection runs the handler in the thread that reports the new client, which need
    // not be the test's, so ServiceEnd is guarded and Ready is atomic. Ready is set last: once a
    // test has seen it, the saver is registered and can be called.
    QObject::connect(
        &Server, &QDBusServer::newConnection, &Server,
        [this, saver](const QDBusConnection& connection) {
          std::lock_guard lock(Mutex);
          ServiceEnd = connection;
          if (saver) {
            ServiceEnd->registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), saver,
                                       QDBusConnection::ExportAllSlots);
          }
          Ready = true;
        },
        Qt::DirectConnection);
    Client = QDBusConnection::connectToPeer(Server.address(), name);
  }
  ~PeerBus() { QDBusConnection::disconnectFromPeer(Name); }
};

}  // namespace

// Covers three cases: no session bus at all, a bus where nothing answers for the screen saver, and
// one where it does. In the first two nothing is held and the last log line gives the reason.
void ViewRulesTests::ScreenKeeperAsksTheDesktopOrLogsWhyItCannot() {
  {
    DebugLog log;
    ScreenKeeper keeper(log, std::nullopt);
    keeper.KeepOn();
    QVERIFY(!keeper.Holding());
    QVERIFY2(log.Lines().back().contains(QStringLiteral("无法保持屏幕常亮：此桌面会话没有 D-Bus 会话总线")),
             qPrintable(log.Lines().back()));
  }
  {
    PeerBus bus(QStringLiteral("no-saver"), nullptr);
    QVERIFY(bus.Client->isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(bus.Ready.load(), 5000);
    DebugLog log;
    ScreenKeeper keeper(log, bus.Client);
    QSignalSpy answered(&keeper, &ScreenKeeper::answered);
    keeper.KeepOn();
    QVERIFY(answered.wait(5000));
    QVERIFY(!keeper.Holding());
    QVERIFY2(log.Lines().back().contains(QStringLiteral("无法保持屏幕常亮：桌面没有屏幕保护程序服务")),
             qPrintable(log.Lines().back()));
  }
  // Declared before the bus, whose service end points at it, so it is destroyed after the bus.
  FakeScreenSaver saver;
  PeerBus bus(QStringLiteral("saver"), &saver);
  QTRY_VERIFY_WITH_TIMEOUT(bus.Ready.load(), 5000);
  DebugLog log;
  auto keeper = std::make_unique<ScreenKeeper>(log, bus.Client);
  QSignalSpy answered(keeper.get(), &ScreenKeeper::answered);
  keeper->KeepOn();
  // The second call must not ask again: a single answer is counted below.
  keeper->KeepOn();
  QVERIFY(answered.wait(5000));
  QVERIFY(keeper->Holding());
  QCOMPARE(saver.Asked.value(0), QStringLiteral("Castwell"));
  QCOMPARE(log.Lines().back().mid(9), QStringLiteral("已保持屏幕常亮"));
  QCOMPARE(answered.count(), 1);
  // Destroying the keeper gives the hold back with the cookie it got; the call goes over the bus,
  // hence the wait.
  keeper.reset();
  QTRY_COMPARE_WITH_TIMEOUT(saver.Released, std::optional<uint>(FakeScreenSaver::kCookie), 5000);
}

namespace {

/// An app connected to `player`, on its settings page.
struct ConnectedApp {
  TestPlatform Platform;
  std::shared_ptr<std::vector<FoundPlayer>> Found = std::make_shared<std::vector<FoundPlayer>>();
  CastwellApp App{Platform.Value, {ProbesFinding(Found), ChannelFilePush()}};

  // The player must be listening already, as its address goes into the probe's result. Each wait
  // lets one step of the app finish before the next: the list row, the player's view, then the
  // settings panel.
  explicit ConnectedApp(TestPlayer& player) {
    Found->push_back({player.Address(), "测试"});
    Platform.Store.SetInt(QStringLiteral("Argee"), 1);
    App.Start();
    QTRY_COMPARE_WITH_TIMEOUT(App.List().Rows().Count(), 1, 5000);
    App.List().Choose(App.List().Rows().Rows()[0].Id);
    QTRY_VERIFY_WITH_TIMEOUT(App.Single().Shown(), 5000);
    App.Control().OpenSettings();
    QTRY_VERIFY_WITH_TIMEOUT(App.Setting().Panel() != nullptr, 5000);
  }
  /// Lets the views' sequences end, so none is left suspended when the app goes.
  ~ConnectedApp() {
    const bool idle = QTest::qWaitFor(
        [&] { return !App.Setting().Applying() && !App.Setting().Loading() && !App.Single().Busy(); }, 10000);
    if (!idle) qWarning() << "the app was still busy when its test ended";
  }
};

}  // namespace

void ViewRulesTests::ApplyPushesOnlyFilesPickedOnThisDevice() {
  QTemporaryDir scratch;
  const QString secret = scratch.filePath(QStringLiteral("id_rsa"));
  // The file exists on this device, so its absence from the player's folder later shows that the
  // app did not push it.
  QFile(secret).open(QIODevice::WriteOnly);
  TestPlayer player(scratch.filePath(QStringLiteral("player")).toStdString(), "kLorvend");
  {
    std::lock_guard lock(player.Record().Mutex);
    player.Record().Config["MediaInfoList"].push_back(
        Json{{"Id", 3}, {"FilePath", "#Path=" + secret.toStdString()}, {"MediaType", 0}});
  }
  // Declared after the player, so the app is gone before the player stops. The password given
  // above is the app's default, which applies because the secret store starts empty.
  ConnectedApp connected(player);
  auto& page = connected.App.Setting();
  page.ApplyPlayerConfig();
  QTRY_VERIFY_WITH_TIMEOUT(!page.Applying(), 10000);
  QVERIFY(!std::filesystem::exists(player.Dir() / "id_rsa"));
  // Declared after the app, so the lock is released before the app's destructor waits for answers
  // that need it.
  std::lock_guard lock(player.Record().Mutex);
  QCOMPARE(player.Record().ConfigsReceived.size(), 1u);
  QVERIFY(player.Record().ConfigsReceived[0].find("#Path=") != std::string::npos);
}

void ViewRulesTests::ApplyStopsBeforeSendingWhenTwoFilesShareAName() {
  QTemporaryDir scratch;
  QDir().mkpath(scratch.filePath(QStringLiteral("a")));
  QDir().mkpath(scratch.filePath(QStringLiteral("b")));
  const QString first = scratch.filePath(QStringLiteral("a/clip.mp4"));
  const QString second = scratch.filePath(QStringLiteral("b/clip.mp4"));
  QFile(first).open(QIODevice::WriteOnly);
  QFile(second).open(QIODevice::WriteOnly);
  TestPlayer player(scratch.filePath(QStringLiteral("player")).toStdString(), "kLorvend");
  ConnectedApp connected(player);
  auto& page = connected.App.Setting();
  // Both files would land in the player's folder as clip.mp4, so Apply must notice the clash
  // between the play path and the media list before it tells the player anything.
  page.PickDefaultPlayPath();
  connected.Platform.Picker.Finish(QUrl::fromLocalFile(first));
  page.AddMedia();
  page.Editor().PickFile();
  connected.Platform.Picker.Finish(QUrl::fromLocalFile(second));
  page.Editor().Save();
  page.ApplyPlayerConfig();
  QTRY_VERIFY_WITH_TIMEOUT(!page.Applying(), 10000);
  QVERIFY(connected.App.Tips().Text().contains(QStringLiteral("clip.mp4")));
  std::lock_guard lock(player.Record().Mutex);
  QCOMPARE(player.Record().UpdateModes, 0);
  QVERIFY(player.Record().ConfigsReceived.empty());
}

void ViewRulesTests::LeavingTheSettingsPageMidRefreshEndsItsLoading() {
  QTemporaryDir scratch;
  TestPlayer player(scratch.filePath(QStringLiteral("player")).toStdString(), "kLorvend");
  ConnectedApp connected(player);
  auto& page = connected.App.Setting();
  page.Back();
  QTRY_VERIFY_WITH_TIMEOUT(connected.App.Single().Shown() && !connected.App.Single().Busy(), 5000);
  QTRY_VERIFY_WITH_TIMEOUT(!connected.App.Control().Waiting(), 5000);
  {
    // The player holds its answers, so the page's reading is still out when the user leaves.
    std::lock_guard lock(player.Record().Mutex);
    // Nothing in this block may wait on the player, as its answers need the lock held here.
    // Loading must be true at once and false right after Back, without the event loop running.
    connected.App.Control().OpenSettings();
    QVERIFY(page.Shown() && page.Loading());
    page.Back();
    QVERIFY(!page.Loading());
  }
  QTRY_VERIFY_WITH_TIMEOUT(connected.App.Single().Shown() && !connected.App.Single().Busy(), 5000);
  // The lock is free again, so the answers held back can come in; they must not bring Loading
  // back.
  QVERIFY(!page.Loading());
}

void ViewRulesTests::ApplyReportsARefusedFileAndStillSendsTheConfiguration() {
  QTemporaryDir scratch;
  // A Linux file name may hold a backslash, which a Windows player would take for a folder.
  const QString local = scratch.filePath(QStringLiteral("a\\b.mp4"));
  QVERIFY(QFile(local).open(QIODevice::WriteOnly));
  TestPlayer player(scratch.filePath(QStringLiteral("player")).toStdString(), "kLorvend");
  ConnectedApp connected(player);
  auto& page = connected.App.Setting();
  QStringList texts;
  // The signal can come without a new text, so repeats are skipped; otherwise the count from the
  // end of the list below could miss the failure.
  connect(&page, &PlayerSettingView::pushChanged, this, [&] {
    if (texts.isEmpty() || texts.back() != page.PushMessage()) texts.push_back(page.PushMessage());
  });
  page.AddMedia();
  page.Editor().PickFile();
  connected.Platform.Picker.Finish(QUrl::fromLocalFile(local));
  page.Editor().Save();
  page.ApplyPlayerConfig();
  QTRY_VERIFY_WITH_TIMEOUT(!page.Applying(), 10000);
  const QString failed = QStringLiteral("[a\\b.mp4] 传输未完成:");
  // The last text before the overlay closes is the file's failure, in place of "推送完成".
  QVERIFY2(texts.size() >= 2 && texts[texts.size() - 2].startsWith(failed), qPrintable(texts.join('|')));
  QVERIFY(!texts.contains(QStringLiteral("推送完成")));
  QVERIFY(!std::filesystem::exists(player.Dir() / "a\\b.mp4"));
  std::lock_guard lock(player.Record().Mutex);
  // The refused file does not stop the apply: the configuration still went out, and just once.
  QCOMPARE(player.Record().ConfigsReceived.size(), 1u);
}

QTEST_GUILESS_MAIN(ViewRulesTests)
#include "ViewRulesTests.moc"
