#include <QApplication>

#include "envelope/sinks.h"
#include "form/memory_gauge.h"
#include "window_qt/application.h"
#include "window_qt/file_chooser.h"
#include "window_qt/main_form.h"
#include "window_qt/message_boxes.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  morvelin::window_qt::SetUpApplication();

  morvelin::window_qt::MessageBoxes message_boxes;
  morvelin::window_qt::ModalFileChooser file_chooser;
  morvelin::envelope::SteadyClockCounter counter;
  morvelin::envelope::SteadyClockCounter progress_clock;
  morvelin::form::SystemMemoryGauge memory;
  morvelin::form::WholeFileLoader samples;
  morvelin::window_qt::TForm1 Form1(
      {message_boxes, file_chooser, counter, progress_clock, memory, samples});
  Form1.show();
  return application.exec();
}
