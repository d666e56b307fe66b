#pragma once

#include <QObject>

namespace Castwell {

/// A long-lived view: QML draws it while `shown`, and the view does its refresh work each time it
/// is shown and resets itself each time it is hidden; a hidden view also asks its window to bring
/// its scroll area back to the top, so the next showing starts at the top. Show and Hide of a view
/// already in that state do nothing. UI thread only.
class BaseView : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ Shown NOTIFY shownChanged)

 public:
  using QObject::QObject;

  bool Shown() const { return m_shown; }
  Q_INVOKABLE void Show();
  Q_INVOKABLE void Hide();

 signals:
  void shownChanged();
  /// Raised on every hiding: the window scrolls the view back to its top.
  void scrollToTopRequested();

 protected:
  virtual void OnShown() {}
  virtual void OnHidden() {}
  /// Counts the showings, so that work begun in one showing can tell it has been left.
  unsigned Generation() const { return m_generation; }

 private:
  bool m_shown = false;
  unsigned m_generation = 0;
};

}  // namespace Castwell
