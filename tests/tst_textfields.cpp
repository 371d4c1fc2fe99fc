/*
 * Checks the small helpers that take text apart and put numbers into text: finding separators,
 * splitting a line into fields, telling and reading numerals, rounding, and turning angles and
 * zoom steps into values and labels. Apart from degToRad and the long separator run, the tests
 * come in pairs: one slot fills a table of inputs and expected results, and its partner runs once
 * per row. Rows stand alone, but within a field test one position is carried from one GetField
 * call to the next. The helpers differ in how they round and write fractions, so an expected text
 * for one need not hold for another.
 */
#include "core/geometry/zoom.h"
#include "util/angles.h"
#include "util/numbers.h"
#include "util/textfields.h"

#include <QTest>

#include <cmath>

using namespace fry;

class TestTextFields : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findFirstOf_data();
    void findFirstOf();
    void getFieldSequence_data();
    void getFieldSequence();
    void isNumber_data();
    void isNumber();
    void degToRad();
    void longSeparatorRunIsLinear();
    void plainDecimal_data();
    void plainDecimal();
    void fixedDecimals_data();
    void fixedDecimals();
    void degreesLabel_data();
    void degreesLabel();
    void roundHalfEven_data();
    void roundHalfEven();
    void leadingNumber_data();
    void leadingNumber();
    void zoomMapping_data();
    void zoomMapping();
};

// Positions count from 1 at the start of the text, not from the start argument, and 0 means none
// found. In "a,b;c" a search from 3 gives 4, the semicolon. The order of characters in the set
// does not matter: ";," still finds the comma at 2.
void TestTextFields::findFirstOf_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("expected");
    QTest::newRow("from 3") << 3 << "a,b;c"
                            << ",;" << 4;
    QTest::newRow("from 5 none") << 5 << "a,b;c"
                                 << ",;" << 0;
    QTest::newRow("from 1 first") << 1 << "a,b;c"
                                  << ";," << 2;
    QTest::newRow("empty set") << 1 << "a,b"
                               << "" << 0;
    QTest::newRow("empty text") << 1 << ""
                                << "," << 0;
    QTest::newRow("case-sensitive") << 1 << "abcA"
                                    << "A" << 4;
}

void TestTextFields::findFirstOf()
{
    QFETCH(int, start);
    QFETCH(QString, text);
    QFETCH(QString, set);
    QFETCH(int, expected);
    QCOMPARE(FindFirstOf(start, text, set), expected);
}

// An empty separator text stands for the usual set, which takes in blank, tab, comma and
// semicolon. After a field the position is just past its first separator: "a,,bc" gives 3, the
// second comma, which the next call passes over. After the last field it is one past the text
// without its trailing blanks, so 6 for "a,,bc" and 7 for "12  34 ", where further calls give
// empty fields and stay.
void TestTextFields::getFieldSequence_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("separators");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<int>>("positions");
    QTest::newRow("blanks") << "12  34 "
                            << "" << QStringList{"12", "34", ""} << QList<int>{4, 7, 7};
    QTest::newRow("label") << "EllipseMajor:  412.5 "
                           << "" << QStringList{"EllipseMajor:", "412.5"} << QList<int>{15, 21};
    QTest::newRow("double comma skipped") << "a,,bc"
                                          << "" << QStringList{"a", "bc"} << QList<int>{3, 6};
    QTest::newRow("double comma before last") << "a,,b"
                                              << "" << QStringList{"a", "b", ""} << QList<int>{3, 5, 5};
    // A one-character last field after an empty one is read like a longer one.
    QTest::newRow("two tabs, one digit") << "1520\t\t7"
                                         << "" << QStringList{"1520", "7"} << QList<int>{6, 8};
    QTest::newRow("two tabs, two digits") << "1520\t\t75"
                                          << "" << QStringList{"1520", "75"} << QList<int>{6, 9};
    QTest::newRow("two semicolons") << "30;;4"
                                    << "" << QStringList{"30", "4"} << QList<int>{4, 6};
    QTest::newRow("comma blank comma") << "2210, ,5"
                                       << "" << QStringList{"2210", "5"} << QList<int>{6, 9};
    QTest::newRow("blank comma") << "100 ,9"
                                 << "" << QStringList{"100", "9"} << QList<int>{5, 7};
    QTest::newRow("key, blank comma") << "EllipseMajor: ,5"
                                      << "" << QStringList{"EllipseMajor:", "5"} << QList<int>{15, 17};
    QTest::newRow("key, two tabs") << "RefLineAngle=\t\t5"
                                   << "" << QStringList{"RefLineAngle=", "5"} << QList<int>{15, 17};
    QTest::newRow("separators at the end") << "7,,"
                                           << "" << QStringList{"7", ""} << QList<int>{3, 4};
    QTest::newRow("tab") << "12\t34"
                         << "" << QStringList{"12", "34"} << QList<int>{4, 6};
    // A given set replaces the usual one, so the tab is now part of the field and the whole text
    // is read at once.
    QTest::newRow("tab with comma set") << "12\t34"
                                        << "," << QStringList{"12\t34"} << QList<int>{6};
    QTest::newRow("semicolon") << "12;34"
                               << "" << QStringList{"12", "34"} << QList<int>{4, 6};
}

void TestTextFields::getFieldSequence()
{
    QFETCH(QString, line);
    QFETCH(QString, separators);
    QFETCH(QStringList, fields);
    QFETCH(QList<int>, positions);
    // GetField moves pos on by itself, so it is set once, before the loop. Setting it again inside
    // would read the first field over and over.
    int pos = 1;
    for (qsizetype k = 0; k < fields.size(); ++k) {
        QString field;
        GetField(line, pos, field, separators);
        QCOMPARE(field, fields.at(k));
        QCOMPARE(pos, positions.at(k));
    }
}

// A sign is allowed only in front, and at most one point. Digits are not required, so "-", "+" and
// "." pass, while an empty text and an exponent do not.
void TestTextFields::isNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("blanks") << " 12 " << true << "12";
    QTest::newRow("minus alone") << "-" << true << "-";
    QTest::newRow("plus alone") << "+" << true << "+";
    QTest::newRow("point alone") << "." << true << ".";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("exponent") << "1e5" << false << "1e5";
    QTest::newRow("two signs") << "+-1" << false << "+-1";
    QTest::newRow("trailing sign") << "5-" << false << "5-";
    QTest::newRow("two points") << "1.2.3" << false << "1.2.3";
    QTest::newRow("leading and trailing point") << ".5." << false << ".5.";
    QTest::newRow("minus point") << "-.5" << true << "-.5";
    QTest::newRow("plus trailing point") << "+3." << true << "+3.";
    QTest::newRow("tab is not trimmed") << "\t3" << false << "\t3";
    QTest::newRow("embedded blank") << "1 2" << false << "1 2";
}

void TestTextFields::isNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QFETCH(QString, trimmed);
    // IsNumber also trims blanks from the text it is given, in place, so the call must come before
    // the comparison with trimmed.
    QCOMPARE(IsNumber(text), expected);
    QCOMPARE(text, trimmed);
}

void TestTextFields::degToRad()
{
    QCOMPARE(DegToRad(180), 3.14159265358979);
    QCOMPARE(DegToRad(90), 1.570796326794895);
    // 1e308 times pi is beyond the range of a double. The result expected for such an input is the
    // fixed value 9999, not infinity.
    QCOMPARE(DegToRad(1e308), 9999.0);
    QCOMPARE(RadToDeg(kProgramPi / 2), 90.0f);
    QCOMPARE(RadToDeg(std::atan(999999.0)), 89.99994f);
}

// No time is measured. A quadratic scan of the 1048576 commas would need some 5.5e11 steps, so it
// would show as a test that does not finish.
void TestTextFields::longSeparatorRunIsLinear()
{
    // A megabyte of commas must not take quadratic time; the run is passed over whole.
    const QString line = QStringLiteral("1") + QString(1 << 20, QLatin1Char(',')) + QStringLiteral("2");
    int pos = 1;
    QString field;
    GetField(line, pos, field);
    QCOMPARE(field, QStringLiteral("1"));
    GetField(line, pos, field);
    QCOMPARE(field, QStringLiteral("2"));
}

// Halves round away from zero, 0.05 to "0.1" and -0.05 to "-0.1", and a result of zero carries no
// minus sign.
void TestTextFields::fixedDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("small negative rounds to unsigned zero") << -0.04 << 1 << "0.0";
    QTest::newRow("negative zero") << -0.0 << 1 << "0.0";
    QTest::newRow("negative zero, two places") << -0.004 << 2 << "0.00";
    QTest::newRow("half up") << 0.05 << 1 << "0.1";
    QTest::newRow("half down below zero") << -0.05 << 1 << "-0.1";
    // 0.15 and 179.95 lie just below their decimals in binary; they round as they read.
    QTest::newRow("half as read") << 0.15 << 1 << "0.2";
    QTest::newRow("carries into a new digit") << 179.95 << 1 << "180.0";
    QTest::newRow("negative carry") << -179.96 << 1 << "-180.0";
    QTest::newRow("below half") << 12.34 << 1 << "12.3";
    QTest::newRow("two places") << 1.855 << 2 << "1.86";
    QTest::newRow("no places") << 2.5 << 0 << "3";
    // 1e20 is larger than a 64-bit integer can hold, so the digits cannot be got by way of one.
    QTest::newRow("huge") << 1e20 << 1 << "100000000000000000000.0";
}

void TestTextFields::fixedDecimals()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(FixedDecimals(value, decimals), expected);
}

void TestTextFields::degreesLabel_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "0.0°";
    QTest::newRow("just below zero") << -0.04 << "0.0°";
    QTest::newRow("a hair below zero") << -1e-12 << "0.0°";
    QTest::newRow("half a tenth") << 0.05 << "0.1°";
    QTest::newRow("up to 180") << 179.95 << "180.0°";
    QTest::newRow("down to -180") << -179.96 << "-180.0°";
    QTest::newRow("minus a right angle") << -90.0 << "-90.0°";
    QTest::newRow("ordinary") << 30.04 << "30.0°";
}

void TestTextFields::degreesLabel()
{
    QFETCH(double, degrees);
    QFETCH(QString, expected);
    // The label takes radians, so the degrees go there and back. The small error this leaves must
    // not show: 0.05 still has to read as "0.1°".
    const double radians = degrees * kTruePi / 180;
    QCOMPARE(DegreesLabel(radians), expected);
    QCOMPARE(DegreesText(radians) + QStringLiteral("°"), expected);
}

// The digits argument counts significant digits, not decimals: 1.23456789 at 7 gives "1.234568".
// There is no zero before the point, no trailing zeros and no exponent.
void TestTextFields::plainDecimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 1520.0 << 15 << "1520";
    QTest::newRow("half") << 0.5 << 15 << ".5";
    QTest::newRow("axis") << 236.75 << 15 << "236.75";
    // As a double the float nearest to 89.99994 is 89.99993896484375. Seven digits bring back the
    // short form; fifteen would show the float's error.
    QTest::newRow("single angle") << double(89.99994f) << 7 << "89.99994";
    QTest::newRow("negative") << -31.5 << 7 << "-31.5";
    QTest::newRow("huge, no exponent") << 1e20 << 15 << "100000000000000000000";
    QTest::newRow("tiny, no exponent") << 1.5e-9 << 15 << ".0000000015";
    QTest::newRow("rounded to seven") << 1.23456789 << 7 << "1.234568";
    QTest::newRow("zero") << 0.0 << 7 << "0";
}

void TestTextFields::plainDecimal()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    QCOMPARE(PlainDecimal(value, digits), expected);
}

// Halves go to the even neighbour, so 787.5 goes up to 788 but 100.5 down to 100. FixedDecimals
// differs: it turns 2.5 into "3", where this gives 2.
void TestTextFields::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("3.5") << 3.5 << 4.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("787.5") << 787.5 << 788.0;
    QTest::newRow("100.5") << 100.5 << 100.0;
}

void TestTextFields::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(RoundHalfEven(value), expected);
}

// Reading stops at the first character that does not fit, and a text with no number at its start
// gives 0. The flag decides whether "1e3" is 1000 or stops at the "e" and gives 1.
void TestTextFields::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exponent");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << "1.23" << false << 1.23;
    QTest::newRow("blanks first") << "  3x" << false << 3.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("exponent ignored") << "1e3" << false << 1.0;
    QTest::newRow("exponent read") << "1e3" << true << 1000.0;
    QTest::newRow("sign") << "-2.5" << true << -2.5;
}

void TestTextFields::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, exponent);
    QFETCH(double, expected);
    QCOMPARE(LeadingNumber(text, exponent), expected);
}

// Up to 50 the zoom is spinner / 50, and above that (spinner - 40) / 10; both give 1 at 50, so the
// scale has no jump. For example 25 gives 0.5, 69 gives 2.9 and 1000 gives 96. The steps change at
// another place, between 69 and 70, from 2 and 10 to 10 and 100.
void TestTextFields::zoomMapping_data()
{
    QTest::addColumn<int>("spinner");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("small");
    QTest::addColumn<int>("large");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << 0.02 << 2 << 10 << "0.02";
    QTest::newRow("25") << 25 << 0.5 << 2 << 10 << "0.5";
    QTest::newRow("49") << 49 << 0.98 << 2 << 10 << "0.98";
    QTest::newRow("50") << 50 << 1.0 << 2 << 10 << "1";
    QTest::newRow("60") << 60 << 2.0 << 2 << 10 << "2";
    QTest::newRow("69") << 69 << 2.9 << 2 << 10 << "2.9";
    QTest::newRow("70") << 70 << 3.0 << 10 << 100 << "3";
    QTest::newRow("1000") << 1000 << 96.0 << 10 << 100 << "96";
}

void TestTextFields::zoomMapping()
{
    QFETCH(int, spinner);
    QFETCH(double, zoom);
    QFETCH(int, small);
    QFETCH(int, large);
    QFETCH(QString, text);
    QCOMPARE(SpinnerToZoom(spinner), zoom);
    QCOMPARE(StepsForSpinner(spinner).small, small);
    QCOMPARE(StepsForSpinner(spinner).large, large);
    QCOMPARE(ZoomText(SpinnerToZoom(spinner)), text);
    // The way back gives a fractional spinner value. It is rounded before the cast because int
    // cuts off: a 68.9999 from the zoom 2.9 would otherwise become 68.
    QCOMPARE(int(RoundHalfEven(ZoomToSpinnerExact(zoom))), spinner);
}

QTEST_GUILESS_MAIN(TestTextFields)
#include "tst_textfields.moc"
