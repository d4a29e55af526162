#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "window_qt/application.h"
#include "window_qt/message_boxes.h"

namespace morvelin::window_qt {

// What the open box looked like while the call waited for the user.
struct SeenBox {
  bool seen = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  bool ok_button = false;
  bool modal = false;
  const QWidget* parent = nullptr;
};

class MessageBoxesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpApplication(); }

  void boxIsCaptionedModalAndClosedByOk_data() {
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("icon");
    QTest::newRow("information") << false << int(QMessageBox::NoIcon);
    QTest::newRow("error") << true << int(QMessageBox::Critical);
  }

  void boxIsCaptionedModalAndClosedByOk() {
    QFETCH(bool, error);
    QFETCH(int, icon);
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    SeenBox seen;
    QObject watch;  // its end stops the watching, should the box never open
    CloseTheBoxOnceOpen(watch, seen);
    MessageBoxes boxes;
    const QString message = QStringLiteral("The XML envelope has been copied.");
    if (error) {
      boxes.ShowError(owner, message);
    } else {
      boxes.ShowInformation(owner, message);
    }

    QVERIFY(seen.seen);
    QCOMPARE(seen.title, QStringLiteral("Morvelin"));
    QCOMPARE(seen.text, message);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.buttons, 1);
    QVERIFY(seen.ok_button);
    QVERIFY(seen.modal);
    QCOMPARE(seen.parent, &owner);
  }

 private:
  // The box runs its own event loop; this looks at it from inside that loop,
  // then presses its OK button, which ends the call under test.
  static void CloseTheBoxOnceOpen(QObject& watch, SeenBox& seen) {
    QTimer::singleShot(0, &watch, [&watch, &seen] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) {
        CloseTheBoxOnceOpen(watch, seen);
        return;
      }
      seen.seen = true;
      seen.title = box->windowTitle();
      seen.text = box->text();
      seen.icon = box->icon();
      seen.buttons = int(box->buttons().size());
      seen.ok_button = box->button(QMessageBox::Ok) != nullptr;
      seen.modal = box->isModal();
      seen.parent = box->parentWidget();
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->click();
      } else {
        box->reject();
      }
    });
  }
};

}  // namespace morvelin::window_qt

QTEST_MAIN(morvelin::window_qt::MessageBoxesTest)
#include "message_boxes_test.moc"
