#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "form/form_view.h"
#include "form/sample_file_run.h"
#include "form/sample_form.h"
#include "window_qt/large_selection_server.h"

class QDragEnterEvent;
class QDropEvent;
class QEvent;
class QFileDialog;
class QProgressBar;
class QPushButton;
class QsciScintilla;

namespace morvelin::window_qt {

class FileChooser;
class UserDialogs;

// What the window's commands reach the outside through. The caller owns them;
// they must outlive the window.
struct WindowServices {
  UserDialogs& dialogs;
  FileChooser& files;
  envelope::HighResolutionCounter& counter;         // times each run
  envelope::HighResolutionCounter& progress_clock;  // paces the progress bar
  form::MemoryGauge& memory;
  form::SampleLoader& samples;
};

// The main window, built from its design: the open button at the top, the
// progress bar under it, the text area holding the instructions, the copy
// button at the bottom. Fixed size, close button only, a taskbar entry of its
// own. The window owns its controls; what its commands do is the form's
// (SampleForm), which the window's skin connects to its widgets.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // The window reads no sample larger than `largest_sample_bytes`; by
  // default, the largest whose document could fit the text area.
  explicit TForm1(const WindowServices& services,
                  std::optional<std::int64_t> largest_sample_bytes = std::nullopt,
                  QWidget* parent = nullptr);
  ~TForm1() override;

  // Runs one command of the window. An exception it throws ends the command
  // and goes to the error display; the window then waits for input as before.
  // Nothing thrown gets past here into Qt's event loop, which cannot carry it.
  void RunCommand(const std::function<void()>& command);

  // Converts the sample at `path` into the text area, with the progress bar
  // following and both buttons hidden, then shows the summary. On failure
  // the text area, the progress bar and the buttons are as they were before,
  // and the error goes on to the caller.
  void ConvertSample(const QString& path);

  // The window as its form drives it.
  form::FormView& View();

  QPushButton* Button1;  // "COPY TO CLIPBOARD"
  QPushButton* Button3;  // "OPEN 8BITS MONO 11KHz or 22KHz RAW SAMPLE WAVE"
  QProgressBar* ProgressBar1;
  QsciScintilla* RichEdit1;  // the instructions, later the envelope document
  QFileDialog* JvOpenDialog1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private slots:
  void Button1Click();
  void Button3Click();

 private:
  class Skin;

  void FormCreate();
  void FollowComponentName(const QString& new_name);
  void SetUpOpenDialog();

  WindowServices services_;
  LargeSelectionServer selection_server_;
  QString component_name_;
  // The skin before the form, which holds on to it.
  std::unique_ptr<Skin> skin_;
  std::unique_ptr<form::SampleForm> form_;
};

}  // namespace morvelin::window_qt
