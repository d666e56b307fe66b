#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QThreadPool>

#include <app/views/model/StoredPlayers.h>
#include "views/BaseView.h"
#include "views/PlayerDiscovery.h"
#include "views/PlayerRowModel.h"

namespace Castwell {

struct GlobalData;
struct Platform;
class Toast;

/// How long the player list probes and waits for a connect.
struct PlayerListTiming {
  std::chrono::milliseconds ProbeTime{3000};
  std::chrono::milliseconds ConnectTimeout{3000};
};

/// The first screen: players found on the LAN and players added by address, each with a lamp
/// that tells whether it answered a TCP connect. Every showing releases the client of the last
/// player and runs a refresh cycle; so does pulling the list down. UI thread only; probes and
/// checks run elsewhere and report back here.
class PlayerListView : public BaseView {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ RowsObject CONSTANT)
  Q_PROPERTY(bool refreshing READ Refreshing NOTIFY refreshingChanged)
  Q_PROPERTY(bool addDialogShown READ AddDialogShown NOTIFY addDialogShownChanged)

 public:
  using Timing = PlayerListTiming;

  PlayerListView(GlobalData& global, Platform& platform, Toast& toast, ProbeFactory probes,
                 QObject* parent = nullptr, Timing timing = Timing());
  ~PlayerListView() override;

  PlayerRowModel& Rows() { return m_rows; }
  QObject* RowsObject() { return &m_rows; }
  bool Refreshing() const { return m_refreshing; }
  bool AddDialogShown() const { return m_addDialogShown; }

  /// A refresh cycle, as the pull-to-refresh control asks for it.
  Q_INVOKABLE void RefreshItems();
  /// Chooses the row's player and moves on to the connection view.
  Q_INVOKABLE void Choose(int rowId);
  /// Removes a manual row and its stored entry.
  Q_INVOKABLE void Delete(int rowId);
  Q_INVOKABLE void OpenAddDialog();
  Q_INVOKABLE void CloseAddDialog();
  /// The add dialog's input; true when it was accepted and the dialog closed.
  Q_INVOKABLE bool AddPlayer(const QString& name, const QString& ip);

 signals:
  void refreshingChanged();
  void addDialogShownChanged();
  /// A player was chosen; the shell shows the connection view.
  void playerChosen();
  /// A refresh cycle's probing has ended and its checks have begun.
  void cycleEnded();

 protected:
  void OnShown() override;
  void OnHidden() override {}

 private:
  void ReleaseClient();
  void LoadStoredPlayers();
  void StartCycle();
  void EndProbing(unsigned cycle);
  void OnFound(unsigned cycle, const std::vector<FoundPlayer>& players);
  void CheckReachability(int rowId, const std::string& address);
  void SetRefreshing(bool refreshing);

  GlobalData& m_global;
  Platform& m_platform;
  Toast& m_toast;
  ProbeFactory m_probes;
  Timing m_timing;
  PlayerRowModel m_rows;
  Model::StoredPlayers m_stored;
  /// Endpoints that have a found row in the current cycle, with their names.
  std::map<std::string, std::string> m_found;
  /// The probes of each cycle still probing.
  std::map<unsigned, std::vector<std::unique_ptr<PlayerProbe>>> m_running;
  QThreadPool m_checks;
  unsigned m_cycle = 0;
  bool m_loaded = false;
  bool m_refreshing = false;
  bool m_addDialogShown = false;
};

}  // namespace Castwell
