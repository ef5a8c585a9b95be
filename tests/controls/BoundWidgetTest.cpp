// The bound controls as widgets on the offscreen platform: class names for the
// screens' walks, keys, steps, the selection rules of the list widgets, painted
// colours, and a snapshot of every control kind in both colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "BoundColour.h"
#include "BoundWidgetUtil.h"
#include "LogSpinEdit.h"
#include "ScriptedDialogs.h"
#include "GuiTestUtil.h"
#include "VYKCheckBox.h"
#include "VYKEdit.h"
#include "VYKLabel.h"
#include "VYKRadioGroup.h"
#include "VYKSpinEdit.h"
#include "VYKVersionEdit.h"
#include "VykCombo.h"
#include "VykComPort.h"

using namespace boundtest;
using namespace quillon::bound;
using quillon::clRed;
using quillon::clWhite;

namespace {

class AttachablePort : public TVykComPort
{
public:
    void Attach(bool on) { FUnitAttached = on; }
};

} // namespace

TEST(BoundWidgets, ClassNamesAreTheOnesTheScreensWalkBy)
{
    TVYKEdit edit;
    TVYKSpinEdit spin;
    TVYKLabel label;
    TVYKVersionEdit version;
    TVykCombo combo;
    TVYKCheckBox box;
    TVYKRadioGroup group;
    struct Case { QObject *o; const char *exact; const char *walk; };
    const Case cases[] = {
        {&edit, "TVYKEdit", "TVYKEdit"},
        {&spin, "TVYKSpinEdit", "TVYKSpinEdit"},
        {&label, "TVYKLabel", nullptr},
        {&version, "TVYKVersionEdit", nullptr},
        {&combo, "TVykCombo", "TVYKCombo"},   // the walks compare without case
        {&box, "TVYKCheckBox", "TVYKCheckBox"},
        {&group, "TVYKRadioGroup", "TVYKRadioGroup"},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.o->metaObject()->className());
        EXPECT_EQ(name, QString::fromLatin1(c.exact));
        if (c.walk) {
            EXPECT_EQ(name.compare(QLatin1String(c.walk), Qt::CaseInsensitive), 0) << c.walk;
        }
    }
}

TEST(BoundWidgets, EditKeys)
{
    AttachablePort port;
    TVYKEdit edit;
    std::vector<uint16_t> writes;
    edit.SetECU_ComPort(&port);
    edit.OnReadFromECU = [](uint16_t &v) { v = 0; };
    edit.OnWritetoECU = [&](uint16_t v) { writes.push_back(v); };
    edit.SetNumericOnly(true);
    edit.SetMinValue(-100);
    edit.SetMaxValue(400);
    edit.setText(QStringLiteral("0"));
    edit.selectAll();
    TypeText(&edit, QStringLiteral("-a1b5"));
    EXPECT_EQ(edit.text(), QStringLiteral("-15"));      // letters dropped
    EXPECT_EQ(edit.Color(), clRed);                     // typing turns it red
    TypeText(&edit, QStringLiteral("0"));
    EXPECT_EQ(edit.text(), QStringLiteral("-100"));     // -150 is below the minimum
    PressEnter(&edit);
    EXPECT_EQ(writes, std::vector<uint16_t>{65436});
    EXPECT_EQ(edit.Color(), clWhite);                   // Enter leaves the write's colour
    // Clearing the text puts the minimum back, selected.
    edit.selectAll();
    PressKey(&edit, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(edit.text(), QStringLiteral("-100"));
    EXPECT_EQ(edit.selectedText(), QStringLiteral("-100"));
    // A read-only edit writes nothing on Enter.
    edit.setReadOnly(true);
    PressEnter(&edit);
    EXPECT_EQ(writes.size(), 1u);
}

TEST(BoundWidgets, TheCaptionLabelFollowsTheEdit)
{
    TVykComPort port;
    QLabel caption;
    TVYKEdit edit;
    edit.SetCaptionLabel(&caption);
    edit.SetECU_ComPort(&port);
    edit.OnReadFromECU = [](uint16_t &v) { v = 3; };
    edit.SetTranslation(3);
    EXPECT_TRUE(edit.ReadFromECU());
    EXPECT_EQ(caption.text(), QStringLiteral("Analog 3 is"));
}

TEST(BoundWidgets, SpinStepsAndKeys)
{
    AttachablePort port;
    port.Attach(true);
    TVYKSpinEdit spin;
    std::vector<uint16_t> writes;
    spin.SetECU_ComPort(&port);
    spin.OnWritetoECU = [&](uint16_t v) { writes.push_back(v); };
    spin.SetMinValue(0);
    spin.SetMaxValue(255);
    spin.SetValue(254);
    spin.resize(120, 30);
    spin.show();
    // The up button: one step, written at once.
    QStyleOptionSpinBox opt;
    opt.initFrom(&spin);
    opt.subControls = QStyle::SC_SpinBoxUp;
    opt.buttonSymbols = spin.buttonSymbols();
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QPoint up = spin.style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, &spin).center();
    QMouseEvent press(QEvent::MouseButtonPress, up, spin.mapToGlobal(up), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&spin, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, up, spin.mapToGlobal(up), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&spin, &release);
    EXPECT_EQ(writes, std::vector<uint16_t>{255});
    spin.stepUp();  // at the maximum: stays, written again
    EXPECT_EQ(writes, (std::vector<uint16_t>{255, 255}));
    spin.stepDown();
    EXPECT_EQ(spin.Value(), 254);
    // The arrow keys turn it red and do not step; the wheel does nothing.
    writes.clear();
    spin.SetColor(clWhite);
    PressKey(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.Value(), 254);
    EXPECT_EQ(spin.Color(), clRed);
    QWheelEvent wheel(QPointF(5, 5), spin.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&spin, &wheel);
    EXPECT_EQ(spin.Value(), 254);
    EXPECT_TRUE(writes.empty());
    // Typed digits and Enter: clamped and written; the colour returns.
    spin.SetNumericOnly(true);
    spin.selectAll();
    TypeText(&spin, QStringLiteral("3x00"));
    EXPECT_EQ(spin.text(), QStringLiteral("300"));
    PressEnter(&spin);
    EXPECT_EQ(spin.text(), QStringLiteral("255"));
    EXPECT_EQ(writes, std::vector<uint16_t>{255});
    EXPECT_EQ(spin.Color(), clWhite);
}

// A typed value refused on Enter (outside the span, the conversion's range or the raw
// range, or no number) writes nothing, and every kind of spin edit then shows what it
// holds again, in its usual colour: the refused text does not stay on the screen, red,
// as if it were pending.
TEST(BoundWidgets, ARefusedEntryShowsWhatTheSpinHoldsAgain)
{
    AttachablePort port;
    port.Attach(true);
    struct Kind
    {
        const char *Name;
        std::function<void(TVYKSpinEdit &)> Make;
        const char *Typed;
        const char *Held;  // the image's 255 as the spin shows it
    };
    const auto hundredths = [](TVYKSpinEdit &S) {
        S.SetValueType(quillon::bound::vtFloat);
        S.SetDecimal(2);
        S.OnCalcBaseValue = [](uint16_t Raw, QString &Text) { Text = QString::number(Raw / 100.0, 'f', 2); };
        S.OnCalcValueBase = [](uint16_t &Raw, const QString &Text) {
            bool ok = false;
            const double v = Text.toDouble(&ok);
            if (!ok) throw std::invalid_argument("not a number");
            if (v < 0 || v > 2.55) throw quillon::bound::ERangeError(QStringLiteral("Enter a value from 0.00 to 2.55"));
            Raw = uint16_t(std::lround(v * 100));
        };
    };
    const Kind kinds[] = {
        {"a span", [&](TVYKSpinEdit &S) {
             hundredths(S);
             S.SetShownRange(quillon::bound::TValueRange{0, 2.55});
         }, "999", "2.55"},
        {"a conversion's range", hundredths, "3", "2.55"},
        {"a conversion's number", hundredths, "-", "2.55"},
        {"the raw range", [](TVYKSpinEdit &S) { S.SetRawRange(quillon::bound::kByteRange); }, "300", "255"},
        {"a hex word", [](TVYKSpinEdit &S) {
             S.SetValueType(quillon::bound::vtHex);
             S.SetRawRange(quillon::bound::kByteRange);
         }, "1FF", "FF"},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.Name);
        quillon::test::ScriptedDialogs dialogs;
        TVYKSpinEdit spin;
        uint16_t image = 255;
        int writes = 0;
        spin.SetECU_ComPort(&port);
        spin.OnReadFromECU = [&](uint16_t &V) { V = image; };
        spin.OnWritetoECU = [&](uint16_t V) {
            image = V;
            ++writes;
        };
        k.Make(spin);
        spin.show();
        ASSERT_TRUE(spin.ReadFromECU());
        ASSERT_EQ(spin.text(), QLatin1String(k.Held));
        const quillon::TColor colour = spin.Color();
        spin.selectAll();
        TypeText(&spin, QLatin1String(k.Typed));
        EXPECT_EQ(spin.Color(), clRed) << "typed, not yet entered";
        PressEnter(&spin);
        EXPECT_EQ(dialogs.Messages.size(), 1u) << "the refusal says why";
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(image, 255);
        EXPECT_EQ(spin.text(), QLatin1String(k.Held)) << "typed " << k.Typed;
        EXPECT_EQ(spin.Color(), colour);
        // Enter again on what it shows: taken, written as it is.
        PressEnter(&spin);
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(image, 255);
    }

    // The translation points: text that is no number shows the count it held.
    quillon::test::ScriptedDialogs dialogs;
    TLogSpinEdit points;
    points.SetMinValue(3);
    points.SetMaxValue(70);
    points.SetValue(11);
    points.show();
    points.selectAll();
    PressKey(&points, Qt::Key_Backspace);
    ASSERT_EQ(points.text(), QString());
    PressEnter(&points);
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(points.text(), QStringLiteral("11"));
    EXPECT_EQ(points.Value(), 11);
}

TEST(BoundWidgets, ComboSelectionRules)
{
    TVykCombo combo;
    int changes = 0;
    combo.OnChange = [&] { ++changes; };
    std::vector<uint16_t> writes;
    TVykComPort port;
    combo.SetECU_ComPort(&port);
    combo.OnWritetoECU = [&](uint16_t v) { writes.push_back(v); };
    // Filling the list selects nothing and is no change.
    combo.addItems({QStringLiteral("Off"), QStringLiteral("Low"), QStringLiteral("High")});
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(changes, 0);
    combo.SetItemIndex(0);
    EXPECT_EQ(changes, 1);
    // Typing picks items by their first letters; a choice writes nothing.
    TypeText(&combo, QStringLiteral("h"));
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(writes.empty());
    PressEnter(&combo);
    EXPECT_EQ(writes, std::vector<uint16_t>{2});
    // Rebuilding the list is no change and leaves no selection.
    combo.clear();
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.removeItem(0);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(writes.size(), 1u);
    // Items added to a list with a selection keep it.
    combo.SetItemIndex(0);
    combo.insertItem(0, QStringLiteral("Z"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("B"));
    EXPECT_EQ(changes, 3);
}

// A value read that no item has is shown as its own number (the combo's text with no
// item chosen) and marked red; a check box reading a value that is neither 0 nor 1
// shows neither state, and a click checks it and writes 1.
TEST(BoundWidgets, AValueOutsideTheItemsIsShownAsItIs)
{
    TVykComPort port;
    TVykCombo combo;
    combo.addItems({QStringLiteral("3 Cylinders"), QStringLiteral("4 Cylinders")});
    combo.SetUseValues(true);
    combo.SetValues({QStringLiteral("3"), QStringLiteral("4")});
    combo.SetECU_ComPort(&port);
    uint16_t held = 5;
    std::vector<uint16_t> writes;
    combo.OnReadFromECU = [&](uint16_t &v) { v = held; };
    combo.OnWritetoECU = [&](uint16_t v) { writes.push_back(v); };
    combo.show();
    combo.ReadFromECU();
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.placeholderText(), QStringLiteral("5"));
    // Drawn as a value, not in a hint's faint colour (unreadable on its marking).
    EXPECT_EQ(combo.palette().color(QPalette::PlaceholderText), combo.palette().color(QPalette::ButtonText));
    EXPECT_EQ(ShownColour(&combo, TColourSurface::Button), QColor(255, 192, 128));
    PressEnter(&combo);
    EXPECT_TRUE(writes.empty());
    held = 4;
    combo.ReadFromECU();
    EXPECT_EQ(combo.currentText(), QStringLiteral("4 Cylinders"));
    EXPECT_EQ(combo.Color(), clWhite);

    TVYKCheckBox box;
    box.SetECU_ComPort(&port);
    box.OnReadFromECU = [&](uint16_t &v) { v = held; };
    box.OnWritetoECU = [&](uint16_t v) { writes.push_back(v); };
    box.show();
    held = 200;
    EXPECT_TRUE(box.ReadFromECU());
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(box.Color(), clOutsideRecord);
    EXPECT_TRUE(writes.empty());
    box.click();
    EXPECT_EQ(box.checkState(), Qt::Checked);
    EXPECT_EQ(writes, std::vector<uint16_t>{1});
    box.click();
    EXPECT_EQ(box.checkState(), Qt::Unchecked);
    EXPECT_EQ(writes, (std::vector<uint16_t>{1, 0}));
    held = 1;
    EXPECT_TRUE(box.ReadFromECU());
    EXPECT_EQ(box.checkState(), Qt::Checked);
    EXPECT_FALSE(box.isTristate());
}

TEST(BoundWidgets, OpeningTheComboListWhileAttachedTurnsItRed)
{
    AttachablePort port;
    port.Attach(true);
    TVykCombo combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.SetECU_ComPort(&port);
    combo.show();
    combo.showPopup();
    combo.hidePopup();
    EXPECT_EQ(combo.Color(), clRed);
    EXPECT_EQ(ShownColour(&combo, TColourSurface::Button), QColor(Qt::red));
}

// A value the ECU holds that no item has (shown as soon as the screen reads it) and a
// choice not sent yet look different, and each says what it is; a listed value gives
// the combo its own look and tip again.
TEST(BoundWidgets, AValueNoItemHasLooksApartFromAChoiceNotSent)
{
    AttachablePort port;
    port.Attach(true);
    TVykCombo combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.setToolTip(QStringLiteral("own tip"));
    combo.SetECU_ComPort(&port);
    uint16_t held = 2; // one past the last item
    combo.OnReadFromECU = [&](uint16_t &v) { v = held; };
    combo.show();
    combo.ReadFromECU();
    EXPECT_EQ(combo.Color(), clOutsideRecord);
    const QColor outside = ShownColour(&combo, TColourSurface::Button);
    EXPECT_NE(outside, QColor(Qt::red));
    EXPECT_EQ(combo.toolTip(), OutsideRecordTip(QStringLiteral("2")));
    EXPECT_TRUE(combo.toolTip().contains(QStringLiteral("holds 2, outside")));

    combo.showPopup();
    combo.hidePopup();
    EXPECT_EQ(ShownColour(&combo, TColourSurface::Button), QColor(Qt::red));
    EXPECT_NE(ShownColour(&combo, TColourSurface::Button), outside);
    EXPECT_EQ(combo.toolTip(), NotSentTip());

    held = 1;
    combo.ReadFromECU();
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.Color(), clWhite);
    EXPECT_EQ(combo.toolTip(), QStringLiteral("own tip"));
}

TEST(BoundWidgets, RadioGroupWritesClicksNotRebuilds)
{
    TVykComPort port;
    TVYKRadioGroup group;
    std::vector<uint16_t> writes;
    group.SetECU_ComPort(&port);
    group.OnWritetoECU = [&](uint16_t v) { writes.push_back(v); };
    group.SetItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    EXPECT_EQ(group.ItemIndex(), -1);
    group.Button(2)->click();
    group.Button(2)->click();  // already selected: no change, no write
    EXPECT_EQ(writes, std::vector<uint16_t>{2});
    group.SetItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    EXPECT_EQ(group.ItemIndex(), 2);
    group.SetItems({QStringLiteral("A")});
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(-1);
    EXPECT_EQ(writes.size(), 1u);
    QObject *sender = nullptr;
    group.OnInitialiseObject = [&](QObject *s) { sender = s; };
    group.InitialiseObject();
    EXPECT_EQ(sender, &group);
}

TEST(BoundWidgets, VersionEditTakesTheLinksText)
{
    TVykComPort port;
    TVYKVersionEdit version;
    port.VersionEdit = &version;
    port.VersionEdit->SetCaption(QStringLiteral("JOT180 V16"));
    EXPECT_EQ(version.text(), QStringLiteral("JOT180 V16"));
    EXPECT_EQ(version.Caption(), QStringLiteral("JOT180 V16"));
    EXPECT_EQ(version.FeatureVersion(), 1);
}

TEST(BoundWidgets, StateColoursFollowTheStylePalette)
{
    TVYKEdit edit;
    TVYKCheckBox box;
    QPalette style = QApplication::palette();
    EXPECT_EQ(ResolveBoundColour(quillon::clWindow, style), style.color(QPalette::Base));
    EXPECT_EQ(ResolveBoundColour(quillon::clBtnFace, style), style.color(QPalette::Button));
    EXPECT_EQ(ResolveBoundColour(quillon::clRed, style), QColor(255, 0, 0));
    EXPECT_EQ(ResolveBoundColour(quillon::clWhite, style), QColor(255, 255, 255));
    edit.SetColor(clRed);
    EXPECT_EQ(ShownColour(&edit, TColourSurface::Field), QColor(Qt::red));
    edit.SetColor(quillon::clWindow);
    EXPECT_EQ(ShownColour(&edit, TColourSurface::Field), QApplication::palette(&edit).color(QPalette::Base));
    box.SetColor(clRed);
    EXPECT_EQ(ShownColour(&box, TColourSurface::Face), QColor(Qt::red));
    EXPECT_TRUE(box.autoFillBackground());
}

namespace {

// One row of every control kind; `failed` paints the row red as a failed transfer does.
void AddRow(QGridLayout *grid, int row, TVykComPort &port, bool failed)
{
    auto *state = new QLabel(failed ? QStringLiteral("Failed") : QStringLiteral("In step"));
    grid->addWidget(state, row, 0);
    auto *edit = new TVYKEdit;
    edit->setText(QStringLiteral("6500"));
    edit->SetColor(failed ? clRed : clWhite);
    grid->addWidget(edit, row, 1);
    auto *spin = new TVYKSpinEdit;
    spin->SetValue(42);
    spin->SetColor(failed ? clRed : quillon::clWindow);
    grid->addWidget(spin, row, 2);
    auto *combo = new TVykCombo;
    combo->addItems({QStringLiteral("Turbo"), QStringLiteral("Normally aspirated")});
    combo->SetItemIndex(0);
    combo->SetColor(failed ? clRed : clWhite);
    grid->addWidget(combo, row, 3);
    auto *box = new TVYKCheckBox;
    box->setText(QStringLiteral("Flex fuel"));
    box->SetECU_ComPort(&port);
    box->setChecked(!failed);
    box->SetColor(failed ? clRed : quillon::clBtnFace);
    grid->addWidget(box, row, 4);
    auto *group = new TVYKRadioGroup;
    group->setTitle(QStringLiteral("Throttle"));
    group->SetItems({QStringLiteral("Sensor A"), QStringLiteral("Sensor B")});
    group->SetItemIndex(failed ? 1 : 0);
    group->SetColor(failed ? clRed : quillon::clBtnFace);
    grid->addWidget(group, row, 5);
    auto *label = new TVYKLabel;
    label->setText(failed ? QStringLiteral("0") : QStringLiteral("1234"));
    grid->addWidget(label, row, 6);
    auto *version = new TVYKVersionEdit;
    version->SetCaption(QStringLiteral("JOT180 V16.2"));
    grid->addWidget(version, row, 7);
}

} // namespace

TEST(BoundWidgets, SnapshotOfEveryKindInBothColours)
{
    TVykComPort port;
    QWidget panel;
    auto *grid = new QGridLayout(&panel);
    const QStringList heads{QString(), QStringLiteral("Edit"), QStringLiteral("Spin edit"), QStringLiteral("Combo"),
                            QStringLiteral("Check box"), QStringLiteral("Radio group"), QStringLiteral("Label"),
                            QStringLiteral("Version")};
    for (int c = 0; c < heads.size(); ++c) grid->addWidget(new QLabel(heads[c]), 0, c);
    AddRow(grid, 1, port, false);
    AddRow(grid, 2, port, true);
    panel.resize(panel.sizeHint());
    panel.show();
    QApplication::processEvents();
    // Every control is laid out with room to show itself.
    for (QWidget *w : panel.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible()) {
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->metaObject()->className();
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->metaObject()->className();
        }
    quillon::test::SaveSnapshot(&panel, QStringLiteral("BoundControls"));
}
