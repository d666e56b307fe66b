#pragma once

#include <chrono>

#include "views/PlayerControlBase.h"

namespace Castwell {

/// The control view of the multi-window players: the state text as the player sends it and one
/// button per media entry, whose press sends "orvix-" and the entry's identifier.
class MultiWindowsSeamraPlayerControlView : public PlayerControlBase {
  Q_OBJECT

 public:
  using PlayerControlBase::PlayerControlBase;

 protected:
  QCoro::Task<> RefreshPlayerState() override;
  QCoro::Task<> RefreshMediaList() override;
};

}  // namespace Castwell
