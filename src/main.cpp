#include <QApplication>

#include "application.h"
#include "file_chooser.h"
#include "main_form.h"
#include "memory_gauge.h"
#include "message_boxes.h"
#include "sinks.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  morvelin::window::SetUpApplication();

  morvelin::window::MessageBoxes message_boxes;
  morvelin::window::ModalFileChooser file_chooser;
  morvelin::envelope::SteadyClockCounter counter;
  morvelin::envelope::SteadyClockCounter progress_clock;
  morvelin::form::SystemMemoryGauge memory;
  morvelin::form::WholeFileLoader samples;
  morvelin::window::TForm1 Form1(
      {message_boxes, file_chooser, counter, progress_clock, memory, samples});
  Form1.show();
  return application.exec();
}
