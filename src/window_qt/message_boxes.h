#pragma once

#include "window_qt/user_dialogs.h"

class QString;
class QWidget;

namespace morvelin::window_qt {

// The user dialogs as modal QMessageBoxes over the owner window.
class MessageBoxes final : public UserDialogs {
 public:
  void ShowInformation(QWidget& owner, const QString& message) override;
  void ShowError(QWidget& owner, const QString& message) override;
};

}  // namespace morvelin::window_qt
