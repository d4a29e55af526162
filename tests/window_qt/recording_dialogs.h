#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "window_qt/user_dialogs.h"

namespace morvelin::window_qt {

// Remembers every box the window asks for instead of showing it, so commands
// run without blocking on a modal dialog.
class RecordingDialogs final : public UserDialogs {
 public:
  enum class Kind { kInformation, kError };

  struct Box {
    Kind kind;
    const QWidget* owner;
    QString message;
  };

  void ShowInformation(QWidget& owner, const QString& message) override {
    shown.push_back({Kind::kInformation, &owner, message});
    if (while_shown) while_shown(shown.back());
  }
  void ShowError(QWidget& owner, const QString& message) override {
    shown.push_back({Kind::kError, &owner, message});
    if (while_shown) while_shown(shown.back());
  }

  std::vector<Box> shown;
  // Called while each box would be open, to look at the window behind it.
  std::function<void(const Box&)> while_shown;
};

}  // namespace morvelin::window_qt
