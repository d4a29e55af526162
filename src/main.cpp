#include <QApplication>

#include "application.h"
#include "main_form.h"
#include "message_boxes.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  morvelin::SetUpApplication();

  morvelin::MessageBoxes message_boxes;
  morvelin::TForm1 Form1(message_boxes);
  Form1.show();
  return application.exec();
}
