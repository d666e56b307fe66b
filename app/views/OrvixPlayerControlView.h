#pragma once

#include <chrono>

#include "views/PlayerControlBase.h"

namespace Castwell {

/// The control view of the single-window players: playback buttons, three cycle modes, the
/// volume and one button per media item. The cycle buttons do not switch themselves: `cycleMode`
/// follows the player's state alone, and setting the volume from the state sends nothing.
class OrvixPlayerControlView : public PlayerControlBase {
  Q_OBJECT
  Q_PROPERTY(double volume READ Volume NOTIFY volumeChanged)
  Q_PROPERTY(QString cycleMode READ CycleMode NOTIFY cycleModeChanged)

 public:
  using PlayerControlBase::PlayerControlBase;

  double Volume() const { return m_volume; }
  /// "orvix-loop", "orvix-once", "orvix-listloop", or empty when none is on.
  QString CycleMode() const { return m_cycleMode; }

  /// Sends the volume command for a slider value of 0 to 1; the window calls it on release.
  Q_INVOKABLE void SetVolume(double sliderValue);

 signals:
  void volumeChanged();
  void cycleModeChanged();

 protected:
  QCoro::Task<> RefreshPlayerState() override;
  QCoro::Task<> RefreshMediaList() override;
  void ResetState() override;

 private:
  void SetVolumeFromState(double volume);
  void SetCycleMode(const QString& mode);

  double m_volume = 0;
  QString m_cycleMode;
};

}  // namespace Castwell
