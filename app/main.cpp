// Castwell: the remote control for media players on the LAN.
//
//   castwell [--data-dir DIR] [--interface ADDRESS]
//
// --data-dir keeps the settings, the player list and the password in DIR (the password in an
// owner-only file there, never in the system's secret store); --interface limits discovery to one
// local IPv4 address.

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QUrl>

#include "platform/DebugLog.h"
#include "platform/FilePicker.h"
#include "platform/Platform.h"
#include "platform/ScreenKeeper.h"
#include "platform/SecretStore.h"
#include "platform/Settings.h"
#include "views/CastwellApp.h"

#ifndef CASTWELL_VERSION
#define CASTWELL_VERSION "0.1.0"
#endif

namespace {

struct Options {
  QString DataDir;
  QString Interface;
};

Options ParseOptions(const QGuiApplication& app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Castwell 播放器遥控"));
  parser.addHelpOption();
  QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("数据目录"), QStringLiteral("DIR"));
  QCommandLineOption nic(QStringLiteral("interface"), QStringLiteral("只在此本地地址上发现播放器"),
                         QStringLiteral("ADDRESS"));
  parser.addOption(dataDir);
  parser.addOption(nic);
  parser.process(app);
  return {parser.value(dataDir), parser.value(nic)};
}

/// Ends the app on SIGTERM and SIGINT as closing its window does, so a terminal's Ctrl-C or a
/// script that stops it still releases the player connection and the discovery sockets. The
/// handler only writes a byte; the quit runs on the UI thread.
class QuitOnStopSignals {
 public:
  QuitOnStopSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pipe()) != 0) return;
    m_notifier = std::make_unique<QSocketNotifier>(Pipe()[1], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] {
      char byte = 0;
      [[maybe_unused]] ssize_t read = ::read(Pipe()[1], &byte, 1);
      QGuiApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = [](int) {
      const char byte = 1;
      [[maybe_unused]] ssize_t written = ::write(Pipe()[0], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
  }

 private:
  static int* Pipe() {
    static int ends[2] = {-1, -1};
    return ends;
  }

  std::unique_ptr<QSocketNotifier> m_notifier;
};

/// Notes the window's first frame in the debug log, the moment the user can see the app.
void LogFirstFrame(QQmlApplicationEngine& engine, Castwell::DebugLog& log) {
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  if (!window) return;
  // The frame may be swapped on the render thread; the line is written on the UI thread.
  QObject::connect(
      window, &QQuickWindow::frameSwapped, &log, [&log] { log.Write(QStringLiteral("窗口已显示")); },
      static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Castwell"));
  QGuiApplication::setOrganizationName(QStringLiteral("Castwell"));
  QGuiApplication::setApplicationVersion(QStringLiteral(CASTWELL_VERSION));
  QQuickStyle::setStyle(QStringLiteral("Material"));
  const Options options = ParseOptions(app);
  QuitOnStopSignals stopSignals;

  const QString dataDir = options.DataDir.isEmpty()
                              ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                              : QDir(options.DataDir).absolutePath();
  QDir().mkpath(dataDir);

  Castwell::DebugLog log;
  Castwell::Settings settings(options.DataDir.isEmpty() ? QString() : dataDir);
  const QString secretFile = QDir(dataDir).filePath(QStringLiteral("player-password"));
  std::unique_ptr<Castwell::SecretStore> secrets;
  if (options.DataDir.isEmpty()) {
    secrets = std::make_unique<Castwell::KeychainSecretStore>(secretFile, log);
  } else {
    secrets = std::make_unique<Castwell::FileSecretStore>(secretFile);
  }
  Castwell::FilePicker picker(log);

  Castwell::Platform platform;
  platform.settings = &settings;
  platform.secrets = secrets.get();
  platform.picker = &picker;
  platform.log = &log;
  platform.dataDir = dataDir;
  platform.version = QStringLiteral(CASTWELL_VERSION);
  const std::string only = options.Interface.toStdString();
  platform.ipv4Addresses = [only] { return Castwell::LocalIpv4Addresses(only); };
  platform.openPage = [&settings, &log](const QString& path) {
    const QString site = settings.SiteAddress();
    if (site.isEmpty()) return log.Write(QStringLiteral("未设置网站地址，无法打开 ") + path);
    QDesktopServices::openUrl(QUrl(site + path));
  };
  Castwell::ScreenKeeper screen(log, Castwell::ScreenKeeper::SessionBus());
  platform.keepScreenOn = [&screen] { screen.KeepOn(); };
  platform.quit = [] { QGuiApplication::quit(); };

  int status = 0;
  {
    Castwell::CastwellApp castwell(platform, {});
    QQmlApplicationEngine engine;
    castwell.Expose(*engine.rootContext());
    engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    LogFirstFrame(engine, log);
    castwell.Start();
    status = QGuiApplication::exec();
  }
  return status;
}
