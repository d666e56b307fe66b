#pragma once

#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <corvane/core/results/Result.h>

#include <app/views/model/PushList.h>

#include "views/BaseView.h"
#include "views/ConfigPanel.h"
#include "views/FilePush.h"
#include "views/MediaEntryModel.h"
#include "views/MediaSettingView.h"

namespace Corvane {
class TcpCorvaneRpcClient;
}

namespace Castwell {

class DebugLog;
class FilePicker;
class PlayerCaller;
class Toast;
struct GlobalData;

/// The waits of an apply: after update mode, for the final text, between progress polls.
struct PlayerSettingTiming {
  std::chrono::milliseconds UpdateModeDelay{200};
  std::chrono::milliseconds FinalTextTime{3000};
  std::chrono::milliseconds PollInterval{1000};
};

/// The settings page of a single-window player: the configuration panel of its edition, its
/// media list and the apply, which puts the player into update mode, deletes the files of removed
/// entries, pushes the files picked on this device and sends the whole configuration back. The
/// apply keeps the client it began with and stops when that connection ends; leaving the page
/// cancels its pushes. UI thread only.
class PlayerSettingView : public BaseView {
  Q_OBJECT
  Q_PROPERTY(QString deviceName READ DeviceName NOTIFY deviceNameChanged)
  Q_PROPERTY(QObject* panel READ PanelObject NOTIFY panelChanged)
  Q_PROPERTY(QObject* media READ MediaObject CONSTANT)
  Q_PROPERTY(QObject* editor READ EditorObject CONSTANT)
  Q_PROPERTY(bool pushShown READ PushShown NOTIFY pushChanged)
  Q_PROPERTY(QString pushMessage READ PushMessage NOTIFY pushChanged)
  Q_PROPERTY(double pushProgress READ PushProgress NOTIFY pushChanged)
  Q_PROPERTY(bool applying READ Applying NOTIFY applyingChanged)
  Q_PROPERTY(bool loading READ Loading NOTIFY loadingChanged)

 public:
  using Json = nlohmann::ordered_json;
  /// The configuration call of an apply may take this long; every other call takes the default.
  static constexpr std::chrono::milliseconds kApplyTimeout{60000};

  using Timing = PlayerSettingTiming;

  PlayerSettingView(GlobalData& global, PlayerCaller& caller, Toast& toast, DebugLog& log, FilePicker& picker,
                    FilePush push, QObject* parent = nullptr, Timing timing = Timing());
  ~PlayerSettingView() override;

  QString DeviceName() const { return m_deviceName; }
  ConfigPanel* Panel() const { return m_current; }
  QObject* PanelObject() const { return m_current; }
  MediaEntryModel& Media() { return m_media; }
  QObject* MediaObject() { return &m_media; }
  MediaSettingView& Editor() { return m_editor; }
  QObject* EditorObject() { return &m_editor; }
  bool PushShown() const { return m_pushShown; }
  QString PushMessage() const { return m_pushMessage; }
  /// The running push's progress, 0 to 1; below 0 when no push runs.
  double PushProgress() const { return m_pushProgress; }
  bool Applying() const { return m_applying; }
  bool Loading() const { return m_loading; }
  const Json& Document() const { return m_document; }
  const std::vector<std::string>& DeleteQueue() const { return m_media.PendingDeletions(); }

  Q_INVOKABLE void Back();
  Q_INVOKABLE void ApplyPlayerConfig();
  Q_INVOKABLE void CancelUpdate();
  Q_INVOKABLE void AddMedia();
  Q_INVOKABLE void EditMedia(int entryId);
  Q_INVOKABLE void PickDefaultPlayPath();

 signals:
  void deviceNameChanged();
  void panelChanged();
  void pushChanged();
  void applyingChanged();
  void loadingChanged();
  /// Leaving the page; the shell shows the connection view again.
  void backRequested();
  /// A refresh or an apply has ended (for tests).
  void settled();

 protected:
  void OnShown() override;
  void OnHidden() override;

 private:
  QCoro::Task<> RefreshPlayerParameter();
  QCoro::Task<> Apply();
  /// The local half of an apply: panel, list, push list and deletions; the failure message, if any.
  std::string PrepareApply(std::vector<Model::PushItem>& pushList, std::vector<std::string>& deletions);
  struct PushOutcome {
    std::vector<std::string> FailedTexts;  // one per file that did not arrive whole
    bool CutOff = false;                   // the player went away before the last file
  };
  /// Sends the files in order until the list ends, `cancel` stops or the player goes away.
  QCoro::Task<PushOutcome> PushFiles(std::shared_ptr<Corvane::TcpCorvaneRpcClient> client,
                                     const std::vector<Model::PushItem>& pushList,
                                     const std::stop_source& cancel);
  QCoro::Task<Corvane::Result> TransferFile(std::shared_ptr<Corvane::TcpCorvaneRpcClient> client,
                                            Model::PushItem item);
  void OnPicked(const QString& flag, const QString& path);
  void ShowPushMessage(const QString& message, double progress = -1);
  void SetApplying(bool applying);
  void SetLoading(bool loading);
  void ClearPage();

  GlobalData& m_global;
  PlayerCaller& m_caller;
  Toast& m_toast;
  DebugLog& m_log;
  FilePicker& m_picker;
  FilePush m_push;
  Timing m_timing;
  ConfigPanel m_orvix;
  ConfigPanel m_seamra;
  ConfigPanel m_tapwell;
  ConfigPanel* m_current = nullptr;
  MediaEntryModel m_media;
  MediaSettingView m_editor;
  Json m_document = Json::object();
  /// Local files the user picked while connected to this client: the only ones ever pushed.
  std::set<std::string> m_pickedPaths;
  std::weak_ptr<Corvane::TcpCorvaneRpcClient> m_pickedFor;
  std::shared_ptr<std::stop_source> m_cancel;
  QMetaObject::Connection m_pickConnection;
  QString m_deviceName;
  bool m_pushShown = false;
  QString m_pushMessage;
  double m_pushProgress = -1;
  bool m_applying = false;
  bool m_loading = false;
};

}  // namespace Castwell
