// Castwell: the remote control for media players on the LAN.
//
//   castwell [--data-dir DIR] [--interface ADDRESS]
//
// --data-dir keeps the settings, the player list and the password in DIR (the password in an
// owner-only file there, never in the system's secret store); --interface limits discovery to one
// local IPv4 address.

#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QUrl>

#include "platform/DebugLog.h"
#include "platform/FilePicker.h"
#include "platform/Platform.h"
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

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Castwell"));
  QGuiApplication::setOrganizationName(QStringLiteral("Castwell"));
  QGuiApplication::setApplicationVersion(QStringLiteral(CASTWELL_VERSION));
  QQuickStyle::setStyle(QStringLiteral("Material"));
  const Options options = ParseOptions(app);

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
  // Desktop Qt has no call that keeps the screen awake; the request is noted only.
  platform.keepScreenOn = [&log] { log.Write(QStringLiteral("保持屏幕常亮")); };
  platform.quit = [] { QGuiApplication::quit(); };

  int status = 0;
  {
    Castwell::CastwellApp castwell(platform, {});
    QQmlApplicationEngine engine;
    castwell.Expose(*engine.rootContext());
    engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    castwell.Start();
    status = QGuiApplication::exec();
  }
  return status;
}
