#pragma once

class QString;
class QWidget;

namespace morvelin::window_qt {

// The message boxes through which the window speaks to the user. Each call
// shows one box captioned with the application title and returns once the
// user has closed it; `owner` takes no input while the box is open.
class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  // One OK button, no icon.
  virtual void ShowInformation(QWidget& owner, const QString& message) = 0;
  // The error icon and one OK button; `message` is shown as it is given.
  virtual void ShowError(QWidget& owner, const QString& message) = 0;
};

}  // namespace morvelin::window_qt
