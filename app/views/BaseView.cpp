#include "views/BaseView.h"

namespace Castwell {

void BaseView::Show() {
  if (m_shown) return;
  m_shown = true;
  ++m_generation;
  emit shownChanged();
  OnShown();
}

void BaseView::Hide() {
  if (!m_shown) return;
  m_shown = false;
  ++m_generation;
  emit shownChanged();
  OnHidden();
  emit scrollToTopRequested();
}

}  // namespace Castwell
