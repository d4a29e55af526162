#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QEvent;
class QFileDialog;
class QProgressBar;
class QPushButton;
class QsciScintilla;

namespace morvelin {

class UserDialogs;

// The main window, built from its design: the open button at the top, the
// progress bar under it, the text area holding the instructions, the copy
// button at the bottom. Fixed size, close button only, a taskbar entry of its
// own. The window owns its controls; `dialogs` must outlive it.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(UserDialogs& dialogs, QWidget* parent = nullptr);

  // Runs one command of the window. An exception it throws ends the command
  // and goes to the error display; the window then waits for input as before.
  // Nothing thrown gets past here into Qt's event loop, which cannot carry it.
  void RunCommand(const std::function<void()>& command);

  QPushButton* Button1;  // "COPY TO CLIPBOARD"
  QPushButton* Button3;  // "OPEN 8BITS MONO 11KHz or 22KHz RAW SAMPLE WAVE"
  QProgressBar* ProgressBar1;
  QsciScintilla* RichEdit1;  // the instructions, later the envelope document
  QFileDialog* JvOpenDialog1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void Button1Click();
  void Button3Click();

 private:
  void FormCreate();
  void FollowComponentName(const QString& new_name);

  UserDialogs& dialogs_;
  QString component_name_;
};

}  // namespace morvelin
