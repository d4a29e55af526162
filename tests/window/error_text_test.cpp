#include <QString>
#include <QTest>

#include "error_text.h"

namespace morvelin {

class ErrorTextTest : public QObject {
  Q_OBJECT

 private slots:
  void fullStopOnlyAfterCharactersAboveFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ends in a full stop") << "No high rate timer on this system."
                                         << "No high rate timer on this system.";
    QTest::newRow("ends in a letter") << "Cannot open the file"
                                      << "Cannot open the file.";
    QTest::newRow("ends in a digit") << "Out of range 42"
                                     << "Out of range 42.";
    QTest::newRow("ends in a slash, one code above") << "/tmp/"
                                                     << "/tmp/.";
    QTest::newRow("ends in a hyphen, one code below") << "8-bit -"
                                                      << "8-bit -";
    QTest::newRow("ends in a closing parenthesis") << "(see above)"
                                                   << "(see above)";
    QTest::newRow("ends in an exclamation mark") << "Stop!"
                                                 << "Stop!";
    QTest::newRow("ends in a space") << "Trailing space "
                                     << "Trailing space ";
    QTest::newRow("ends in a letter outside ASCII")
        << QStringLiteral("Propriété") << QStringLiteral("Propriété.");
    QTest::newRow("empty") << ""
                           << "";
  }

  void fullStopOnlyAfterCharactersAboveFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorDisplayText(message), shown);
  }
};

}  // namespace morvelin

QTEST_APPLESS_MAIN(morvelin::ErrorTextTest)
#include "error_text_test.moc"
