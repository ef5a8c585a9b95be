// The injector size calculator: its start values through the real "Calculate"
// button, the injector-scale call, the dead time's lower bound and the guard where
// the dead time takes the whole cycle, load doubling, and "Close".
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "GuiTestUtil.h"
#include "InjectorCalc.h"

using namespace quillon::tuning;

// The lambda given to the form receives the five arguments of the injector-scale call and answers
// 12.34. The form shows that answer rounded to one place, as "12.3" in InjScale.
TEST(InjectorCalc, StartValuesGiveTheKnownSizesAndAskForTheScale)
{
    std::vector<double> args;
    TfrmInjectorCalc w([&args](double InjSize, double Capacity, double Cylinders, uint16_t DesiredAFR, uint16_t FuelType) {
        args = {InjSize, Capacity, Cylinders, double(DesiredAFR), double(FuelType)};
        return 12.34;
    });
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Injector Size Calculator"));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Before any Calculate click the petrol size holds its placeholder "0.0", so every value
    // checked below comes from the Button1 click.
    EXPECT_EQ(w.PetrolSize->text(), QStringLiteral("0.0"));
    w.show();
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    // Each label is checked at its own precision. The next test's 24000 rpm gives 5.00 ms, which
    // fits a cycle of two revolutions (120000 / rpm ms); by that rule the 20.00 here belongs to
    // 6000 rpm.
    const std::pair<QLabel *, const char *> shown[] = {
        {w.MaxTime, "20.00"},       {w.CylCapacity, "200.000"}, {w.CapacityLiters, "0.00020"},
        {w.AirMass, "0.000241"},    {w.FuelMass, "0.000024"},   {w.InjCapacity, "0.031"},
        {w.PetrolSize, "91.559"},   {w.EthanolSize, "149.546"}, {w.MethSize, "209.670"},
        {w.InjScale, "12.3"}};
    // The label's object name is streamed with a failure, so a wrong text names the label that
    // holds it.
    for (const auto &[label, text] : shown) EXPECT_EQ(label->text(), QLatin1String(text)) << label->objectName().toStdString();
    // args is filled only when the form calls the lambda, so a size of five proves the scale call
    // was made.
    ASSERT_EQ(args.size(), 5u);
    // The first argument is the unrounded petrol size, within 0.001 of the 91.559 shown.
    EXPECT_NEAR(args[0], 91.559, 0.001);
    EXPECT_EQ(args[1], 1000);
    EXPECT_EQ(args[2], 4);
    EXPECT_EQ(args[3], 100);  // AFR 10.0 in tenths
    EXPECT_EQ(args[4], 1);
    // InjScale holds its text but stays hidden even on a shown form.
    EXPECT_FALSE(w.InjScale->isVisible());
    quillon::test::SaveSnapshot(&w, QStringLiteral("InjectorCalc"));

    // Button2 is "Close"; after the click the form is no longer visible.
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

TEST(InjectorCalc, DeadTimeIsNeverNegativeAndTheWholeCycleGivesNoSize)
{
    TfrmInjectorCalc w;
    w.show();
    // Typing into the spin box's own line edit sends the value down the path a user's keys take,
    // and Return commits it.
    QLineEdit *edit = w.InjDeadTime->findChild<QLineEdit *>();
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("-1"));
    QTest::keyClick(edit, Qt::Key_Return);
    // The typed -1 is held at 0, the box's lower bound.
    EXPECT_EQ(w.InjDeadTime->value(), 0);

    // 24000 rpm leaves 5 ms a cycle; a dead time of 5 ms leaves nothing.
    w.MaxRPM->setValue(24000);
    w.InjDeadTime->setValue(5);
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(w.MaxTime->text(), QStringLiteral("5.00"));
    // With 5 ms of dead time in a 5 ms cycle no open time is left, so each size reads "--" in
    // place of a number.
    EXPECT_EQ(w.PetrolSize->text(), QStringLiteral("--"));
    EXPECT_EQ(w.MethSize->text(), QStringLiteral("--"));
    EXPECT_TRUE(w.NoTimeNote->isVisible());
    quillon::test::SaveSnapshot(&w, QStringLiteral("InjectorCalcNoTime"));
    // With 1 ms of dead time, 4 ms remain. The note goes away and a size comes back, so the note
    // follows each Calculate rather than staying up.
    w.InjDeadTime->setValue(1);
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_FALSE(w.NoTimeNote->isVisible());
    EXPECT_NE(w.PetrolSize->text(), QStringLiteral("--"));
}

TEST(InjectorCalc, DoublingTheLoadDoublesEverythingFromTheChargeOn)
{
    TInjectorInputs in;
    const TInjectorOutputs a = CalcInjectorSize(in);
    in.Load = 101.3;
    const TInjectorOutputs b = CalcInjectorSize(in);
    // Cycle time and cylinder capacity do not depend on load, so they stay equal.
    EXPECT_DOUBLE_EQ(b.MaxTime, a.MaxTime);
    EXPECT_DOUBLE_EQ(b.CylCapacity, a.CylCapacity);
    // The sizes are dereferenced here because the default inputs leave open time. The tolerance is
    // relative to each value, so tiny masses and large sizes are held alike.
    for (const auto &[x, y] : {std::pair(a.CapacityLiters, b.CapacityLiters), std::pair(a.AirMass, b.AirMass),
                               std::pair(a.FuelMass, b.FuelMass), std::pair(a.InjCapacity, b.InjCapacity),
                               std::pair(*a.PetrolSize, *b.PetrolSize), std::pair(*a.MethSize, *b.MethSize)})
        EXPECT_NEAR(y, 2 * x, 1e-12 * y);
}

TEST(InjectorCalc, ALoadTypedWithItsTenthIsTakenAsTyped)
{
    TfrmInjectorCalc w([](double, double, double, uint16_t, uint16_t) { return 10.0; });
    w.show();
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    // The size at the start load, read before the load is typed.
    const QString atZero = w.PetrolSize->text();
    // Typed as a tuner types it: the atmosphere's 101.3 kPa doubles the charge.
    w.Load->setFocus();
    // Ctrl+A selects the box's whole text, so the typed digits replace it rather than adding to
    // it.
    QTest::keyClick(w.Load, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.Load, QStringLiteral("101.3"));
    QTest::keyClick(w.Load, Qt::Key_Return);
    // The box keeps the tenth; a box rounding to whole kPa would hold 101 here and miss the
    // doubling.
    EXPECT_DOUBLE_EQ(w.Load->value(), 101.3);
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    // Both texts are rounded to three places, each off by up to 0.0005. Doubling atZero doubles
    // its error, giving at most 0.0015, which is inside the 0.002 allowed.
    EXPECT_NEAR(w.PetrolSize->text().toDouble(), 2 * atZero.toDouble(), 0.002) << atZero.toStdString();
}
