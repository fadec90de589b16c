#include "story/int16.h"
#include "story/runtimeerror.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <QtTest>

// The 16-bit arithmetic that every number of a story and of the store goes
// through: which texts are numbers, where the range ends, and rounding.
class TestInt16 : public QObject {
    Q_OBJECT

private slots:
    void fromTextAccepts_data();
    void fromTextAccepts();
    void fromTextRejects_data();
    void fromTextRejects();
    void arithmetic_data();
    void arithmetic();
    void fromDouble_data();
    void fromDouble();
    void twoDigits_data();
    void twoDigits();
};

namespace {

// The error kind that call raises, or nothing when it returns; the value it
// returned is stored in result.
std::optional<ErrorKind> failureOf(const std::function<int16_t()> &call, int &result)
{
    try {
        result = call();
    } catch (const RuntimeError &error) {
        return error.kind();
    }
    return std::nullopt;
}

// The call gives the expected value, or, where none is expected, overflows.
void verifyValueOrOverflow(const std::function<int16_t()> &call, const std::optional<int> &expected)
{
    int value = 0;
    const auto failure = failureOf(call, value);
    if (expected) {
        QVERIFY2(!failure, "unexpected overflow");
        QCOMPARE(value, *expected);
    } else {
        QVERIFY2(failure, qPrintable(QStringLiteral("gave %1").arg(value)));
        QCOMPARE(*failure, ErrorKind::Overflow);
    }
}

} // namespace

void TestInt16::fromTextAccepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("plain") << "7" << 7;
    QTest::newRow("minus") << "-7" << -7;
    QTest::newRow("plus") << "+7" << 7;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("leading zeros") << "0000000000000000000012" << 12;
    QTest::newRow("blanks around") << "  12  " << 12;
    QTest::newRow("tabs around") << "\t-3\t" << -3;
    QTest::newRow("blank before the sign") << " -3" << -3;
    QTest::newRow("largest") << "32767" << 32767;
    QTest::newRow("smallest") << "-32768" << -32768;
}

void TestInt16::fromTextAccepts()
{
    QFETCH(QString, text);
    QFETCH(int, expected);

    int value = 0;
    const auto failure = failureOf([&] { return int16::fromText(text); }, value);
    QVERIFY2(!failure, qPrintable(QStringLiteral("\"%1\" was refused").arg(text)));
    QCOMPARE(value, expected);
    QVERIFY(int16::isNumber(text));
}

void TestInt16::fromTextRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ErrorKind>("kind");

    const auto mismatch = ErrorKind::TypeMismatch;
    QTest::newRow("empty") << "" << mismatch;
    QTest::newRow("blank") << " " << mismatch;
    QTest::newRow("fraction") << "1.5" << mismatch;
    QTest::newRow("hexadecimal") << "&H10" << mismatch;
    QTest::newRow("group separator") << "1,000" << mismatch;
    QTest::newRow("exponent") << "1e3" << mismatch;
    QTest::newRow("sign alone") << "+" << mismatch;
    QTest::newRow("two signs") << "--1" << mismatch;
    QTest::newRow("blank after the sign") << "- 1" << mismatch;
    QTest::newRow("blank between digits") << "1 2" << mismatch;
    QTest::newRow("trailing letter") << "12a" << mismatch;
    QTest::newRow("word") << "abc" << mismatch;
    QTest::newRow("full-width digits") << "１２" << mismatch;

    const auto overflow = ErrorKind::Overflow;
    QTest::newRow("one above") << "32768" << overflow;
    QTest::newRow("one below") << "-32769" << overflow;
    QTest::newRow("above with blanks") << " 40000 " << overflow;
    // A digit string far past any machine integer must still be an
    // overflow, not wrap round into the range.
    QTest::newRow("huge") << "99999999999999999999999999" << overflow;
    QTest::newRow("huge negative") << "-99999999999999999999999999" << overflow;
    QTest::newRow("wraps to 1 in 64 bits") << "18446744073709551617" << overflow;
}

void TestInt16::fromTextRejects()
{
    QFETCH(QString, text);
    QFETCH(ErrorKind, kind);

    int value = 0;
    const auto failure = failureOf([&] { return int16::fromText(text); }, value);
    QVERIFY2(failure, qPrintable(QStringLiteral("\"%1\" gave %2").arg(text).arg(value)));
    QCOMPARE(*failure, kind);
    QVERIFY(!int16::isNumber(text));
}

void TestInt16::arithmetic_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    // The result, or nothing for an overflow.
    QTest::addColumn<std::optional<int>>("expected");

    const std::optional<int> overflow;
    // The timed wait and the automatic delay are seconds times 1000.
    QTest::newRow("32 seconds") << "multiply" << 32 << 1000 << std::optional<int>(32000);
    QTest::newRow("33 seconds") << "multiply" << 33 << 1000 << overflow;
    QTest::newRow("-32 seconds") << "multiply" << -32 << 1000 << std::optional<int>(-32000);
    QTest::newRow("-33 seconds") << "multiply" << -33 << 1000 << overflow;
    QTest::newRow("product is the smallest") << "multiply" << -256 << 128 << std::optional<int>(-32768);
    QTest::newRow("product one above") << "multiply" << 256 << 128 << overflow;
    QTest::newRow("smallest times -1") << "multiply" << -32768 << -1 << overflow;
    QTest::newRow("zero times anything") << "multiply" << 0 << -32768 << std::optional<int>(0);

    QTest::newRow("negate") << "negate" << 5 << 0 << std::optional<int>(-5);
    QTest::newRow("negate the largest") << "negate" << 32767 << 0 << std::optional<int>(-32767);
    QTest::newRow("negate -32767") << "negate" << -32767 << 0 << std::optional<int>(32767);
    QTest::newRow("negate the smallest") << "negate" << -32768 << 0 << overflow;

    QTest::newRow("absolute of positive") << "absolute" << 12 << 0 << std::optional<int>(12);
    QTest::newRow("absolute of zero") << "absolute" << 0 << 0 << std::optional<int>(0);
    QTest::newRow("absolute of -32767") << "absolute" << -32767 << 0 << std::optional<int>(32767);
    QTest::newRow("absolute of the smallest") << "absolute" << -32768 << 0 << overflow;

    QTest::newRow("sum at the top") << "add" << 32766 << 1 << std::optional<int>(32767);
    QTest::newRow("sum past the top") << "add" << 32767 << 1 << overflow;
    QTest::newRow("sum past the bottom") << "add" << -32768 << -1 << overflow;
}

void TestInt16::arithmetic()
{
    QFETCH(QString, operation);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(std::optional<int>, expected);

    std::function<int16_t()> call;
    if (operation == u"multiply")
        call = [&] { return int16::multiply(a, b); };
    else if (operation == u"negate")
        call = [&] { return int16::negate(a); };
    else if (operation == u"absolute")
        call = [&] { return int16::absolute(a); };
    else
        call = [&] { return int16::add(a, b); };

    verifyValueOrOverflow(call, expected);
}

void TestInt16::fromDouble_data()
{
    QTest::addColumn<double>("input");
    QTest::addColumn<std::optional<int>>("expected");

    const std::optional<int> overflow;
    QTest::newRow("below a half") << 1.4 << std::optional<int>(1);
    QTest::newRow("above a half") << 1.6 << std::optional<int>(2);
    // Halves go to the even neighbour, in both directions.
    QTest::newRow("half to even down") << 2.5 << std::optional<int>(2);
    QTest::newRow("half to even up") << 3.5 << std::optional<int>(4);
    QTest::newRow("negative half down") << -2.5 << std::optional<int>(-2);
    QTest::newRow("negative half up") << -1.5 << std::optional<int>(-2);
    QTest::newRow("just under the top") << 32767.4 << std::optional<int>(32767);
    QTest::newRow("top half rounds out") << 32767.5 << overflow;
    QTest::newRow("bottom half rounds in") << -32768.5 << std::optional<int>(-32768);
    QTest::newRow("past the bottom half") << -32768.51 << overflow;
    QTest::newRow("far out") << 1e10 << overflow;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << overflow;
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << overflow;
    QTest::newRow("not a number") << std::nan("") << overflow;
}

void TestInt16::fromDouble()
{
    QFETCH(double, input);
    QFETCH(std::optional<int>, expected);

    verifyValueOrOverflow([&] { return int16::fromDouble(input); }, expected);
}

void TestInt16::twoDigits_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0 << "00";
    QTest::newRow("one digit") << 7 << "07";
    QTest::newRow("two digits") << 10 << "10";
    QTest::newRow("three digits") << 123 << "123";
    QTest::newRow("negative one digit") << -2 << "-02";
    QTest::newRow("negative two digits") << -10 << "-10";
    QTest::newRow("smallest") << -32768 << "-32768";
}

void TestInt16::twoDigits()
{
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(int16::twoDigits(value), expected);
}

QTEST_MAIN(TestInt16)
#include "tst_int16.moc"
