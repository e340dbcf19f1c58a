// The type-ahead search on its own: how typed letters make up the text
// searched for, and which entry it finds.
#include <QTest>
#include <chrono>

#include "ui/qt/PortComboBox.h"

using namespace std::chrono_literals;
using ranvel::ui::TypeAhead;

class TypeAheadTest : public QObject {
  Q_OBJECT

 private slots:
  void letters_data();
  void letters();
};

void TypeAheadTest::letters_data() {
  QTest::addColumn<QList<int>>("pausesMs");  // before each letter
  QTest::addColumn<QString>("letters");
  QTest::addColumn<QString>("text");  // searched for after the last letter
  QTest::addColumn<int>("found");
  // Entries: COM1, com10, COM2, LPT1.
  QTest::newRow("one letter, first match") << QList<int>{0} << "c"
                                           << "c" << 0;
  // Traced by the clock, the letters come at 0, 10, 509 and 1008 ms and still make one text, so
  // the limit counts from the letter before and not from the first one.
  QTest::newRow("quick letters extend") << QList<int>{0, 10, 499, 499} << "com1"
                                        << "com1" << 0;
  // The fifth letter rules out COM1, and com10 is found at index 1 although its case differs.
  QTest::newRow("longer match") << QList<int>{0, 1, 1, 1, 1} << "COM10"
                                << "COM10" << 1;
  QTest::newRow("pause of 500 ms starts anew") << QList<int>{0, 500} << "cl"
                                               << "l" << 3;
  QTest::newRow("pause of 499 ms extends") << QList<int>{0, 499} << "cl"
                                           << "cl" << -1;
  // The second c starts a new text and finds index 0 again; it does not step on to com10.
  QTest::newRow("same letter again: first match") << QList<int>{0, 600} << "cc"
                                                  << "c" << 0;
  QTest::newRow("no entry begins with it") << QList<int>{0} << "x"
                                           << "x" << -1;
}

void TypeAheadTest::letters() {
  QFETCH(QList<int>, pausesMs);
  QFETCH(QString, letters);
  QFETCH(QString, text);
  QFETCH(int, found);
  std::chrono::steady_clock::time_point now{};
  // The clock reads `now` by reference, so the test moves time by changing that variable and never
  // waits.
  TypeAhead typeAhead([&now] { return now; });
  const QStringList entries{"COM1", "com10", "COM2", "LPT1"};
  // Neither an index nor the -1 of no match, so a row without letters cannot pass by chance.
  int last = -2;
  for (int i = 0; i < letters.size(); ++i) {
    // Time moves on before the letter is typed, so each row needs a pause for every letter.
    now += std::chrono::milliseconds(pausesMs[i]);
    last = typeAhead.Type(letters.mid(i, 1), entries);
  }
  QCOMPARE(typeAhead.text(), text);
  QCOMPARE(last, found);
}

QTEST_APPLESS_MAIN(TypeAheadTest)
#include "TypeAheadTest.moc"
