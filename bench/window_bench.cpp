// The window's commands as the user meets them, offscreen, with the modal
// boxes and the file dialog replaced by silent stand-ins: from the dialog's
// answer to the summary box (the text area drawn), and the copy command.
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <random>

#include "envelope/sinks.h"
#include "form/form_view.h"
#include "form/memory_gauge.h"
#include "form/paced_progress.h"
#include "window_qt/application.h"
#include "window_qt/file_chooser.h"
#include "window_qt/main_form.h"
#include "window_qt/user_dialogs.h"

namespace {

class SilentDialogs final : public morvelin::window_qt::UserDialogs {
 public:
  void ShowInformation(QWidget&, const QString& message) override { last = message; }
  void ShowError(QWidget&, const QString& message) override { last = message; }
  QString last;
};

class NoFileChooser final : public morvelin::window_qt::FileChooser {
 public:
  bool Execute(QFileDialog&) override { return false; }
};

QString WriteRandomSample(const QTemporaryDir& dir, std::int64_t size) {
  std::mt19937 generator(7);
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& b : bytes) b = static_cast<char>(generator());
  QFile file(dir.filePath(QStringLiteral("sample.raw")));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::abort();
  return file.fileName();
}

struct Window {
  SilentDialogs dialogs;
  NoFileChooser files;
  morvelin::envelope::SteadyClockCounter counter;
  morvelin::envelope::SteadyClockCounter progress_clock;
  morvelin::form::SystemMemoryGauge memory;
  morvelin::form::WholeFileLoader samples;
  morvelin::window_qt::TForm1 form{{dialogs, files, counter, progress_clock, memory, samples}};
  Window() {
    form.show();
    QCoreApplication::processEvents();
  }
};

void BM_ConvertInWindow(benchmark::State& state) {
  const QTemporaryDir dir;
  const QString path = WriteRandomSample(dir, state.range(0));
  Window window;
  for (auto _ : state) {
    window.form.ConvertSample(path);
    QCoreApplication::processEvents();  // the text area's one redraw
  }
  state.SetLabel(window.dialogs.last.toStdString());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConvertInWindow)
    ->Arg(100'000)
    ->Arg(131'072)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// 32 MiB, once: 1.5 GB of text.
BENCHMARK(BM_ConvertInWindow)
    ->Arg(std::int64_t{32} << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The window's progress bar followed through a run of range(0) positions:
// moved for every position (arg 1 = 0), or through the form's paced sink,
// which repaints it at most 60 times a second (arg 1 = 1).
void BM_ProgressBar(benchmark::State& state) {
  const auto positions = static_cast<std::int32_t>(state.range(0));
  const bool through_sink = state.range(1) != 0;
  Window window;
  QProgressBar& bar = *window.form.ProgressBar1;
  morvelin::form::ProgressBarState shown;
  for (auto _ : state) {
    if (through_sink) {
      morvelin::form::PacedProgress sink(window.form.View(), shown, window.counter);
      sink.SetMinimum(0);
      sink.SetMaximum(positions - 1);
      for (std::int32_t i = 0; i < positions; ++i) sink.SetPosition(i);
      sink.Restore();
    } else {
      bar.setRange(0, positions - 1);
      for (std::int32_t i = 0; i < positions; ++i) bar.setValue(i);
      bar.setRange(0, 100);
      bar.setValue(0);
    }
  }
  state.SetItemsProcessed(state.iterations() * positions);
}
BENCHMARK(BM_ProgressBar)
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The copy button (its box stands in silent).
void BM_CopyDocument(benchmark::State& state) {
  const QTemporaryDir dir;
  Window window;
  window.form.ConvertSample(WriteRandomSample(dir, state.range(0)));
  for (auto _ : state) window.form.Button1->click();
  state.counters["clipboard_bytes"] = static_cast<double>(
      QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")).size());
}
BENCHMARK(BM_CopyDocument)
    ->Arg(100'000)
    ->Arg(131'072)
    ->Arg(1'000'000)
    ->Arg(4'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CopyDocument)
    ->Arg(std::int64_t{32} << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  morvelin::window_qt::SetUpApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
