#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

namespace Castwell {

class BaseView;
class DebugLog;
struct Platform;

/// The root of the app (UIManager): the consent at first start, then the main panel with the
/// player list, the connection and settings views, or the About panel. It switches whole views,
/// and holds the hidden switch of the debug console on the logo. Creating it puts Corvane's
/// platform switch on EngineHost, so it must come before the app's first Corvane object. UI
/// thread only.
class AppShell : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool consentShown READ ConsentShown NOTIFY changed)
  Q_PROPERTY(bool aboutShown READ AboutShown NOTIFY changed)
  Q_PROPERTY(QString version READ Version CONSTANT)

 public:
  static constexpr const char* kConsentKey = "Argee";
  /// A press on the logo longer than this switches the debug console.
  static constexpr qint64 kConsoleSwitchMs = 5000;

  AppShell(Platform& platform, BaseView& defaultView, QList<BaseView*> topViews, QObject* parent = nullptr);

  /// Starts the app: the consent unless it was given, else the default view.
  void Start();

  bool ConsentShown() const { return m_consentShown; }
  bool AboutShown() const { return m_aboutShown; }
  QString Version() const;

  Q_INVOKABLE void Agree();
  Q_INVOKABLE void Disagree();
  Q_INVOKABLE void OpenPage(const QString& path);
  Q_INVOKABLE void ShowDefaultView();
  Q_INVOKABLE void ShowMainPanel();
  Q_INVOKABLE void ShowAboutPanel();
  Q_INVOKABLE void LogoPressed();
  /// With the press's length in ms, for tests; the window passes -1 to have it measured.
  Q_INVOKABLE void LogoReleased(qint64 heldMs = -1);

 signals:
  void changed();

 private:
  void EnterMain();

  Platform& m_platform;
  BaseView& m_defaultView;
  QList<BaseView*> m_topViews;
  QElapsedTimer m_logoPress;
  bool m_consentShown = false;
  bool m_aboutShown = false;
};

}  // namespace Castwell
