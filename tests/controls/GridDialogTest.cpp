// The map grid's dialogs: the value entry, the heading dialog, the grid-creation
// dialog and the auto-tune options window, each run through a test runner instead of
// a modal loop, and a snapshot of each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "FrmAutoTune.h"
#include "FrmCreateGrid.h"
#include "FrmHeadings.h"
#include "FrmInput.h"
#include "GuiTestUtil.h"
#include "ModalRunner.h"
#include "ScreenProtocol.h"
#include "ScriptedDialogs.h"
#include "platform/IniFile.h"

using namespace quillon::bound;

namespace {

// Sends a synthetic key press straight to the widget through sendEvent, so the dialog handles it
// before the runner's callback goes on; no key release follows.
void Press(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

} // namespace

// One dialog is reused for every case. Each runner callback runs while Execute shows the dialog:
// it reads the heading, types a value and presses Return. Typing 10 under '%' gives 0.1 and under
// '$' gives -0.1, so percentages come back as signed fractions, while '+' and '=' return the typed
// value as it is.
TEST(ValueEntryDialog, EachCharacterGivesItsHeadingAndChange)
{
    struct Case
    {
        const char *key;
        double typed;
        const char *heading;
        double change;
    };
    const Case cases[] = {
        {"%", 10, "Increase by Percentage", 0.1},
        {"$", 10, "Decrease by Percentage", -0.1},
        {"+", -2.5, "Change by Value", -2.5},
        {"=", 7.125, "Set to Value", 7.125},
    };
    TfrmInput dialog;
    for (const Case &c : cases) {
        QString heading;
        // The runner must exist before Execute is called so it can drive that showing; a new one
        // is made for each case and ends with the loop body.
        const TScopedModalRunner runner([&](QDialog &) {
            heading = dialog.Label1->text();
            EXPECT_EQ(dialog.RxCalcEdit1->value(), 0.0);  // each showing starts at 0
            dialog.RxCalcEdit1->setValue(c.typed);
            Press(&dialog, Qt::Key_Return);
        });
        // Only the first character of the key string is passed in.
        const std::optional<double> change = dialog.Execute(QChar::fromLatin1(c.key[0]));
        ASSERT_TRUE(change.has_value()) << c.key;
        EXPECT_DOUBLE_EQ(*change, c.change) << c.key;
        EXPECT_EQ(heading, QString::fromLatin1(c.heading));
        EXPECT_TRUE(dialog.Save);
        EXPECT_EQ(dialog.KeyChar, QString::fromLatin1(c.key));
    }
    // Escape after an earlier use: nothing to apply, and the earlier result stays.
    const TScopedModalRunner escape([&](QDialog &) {
        dialog.RxCalcEdit1->setValue(50);
        Press(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Execute(u'%').has_value());
    EXPECT_FALSE(dialog.Save);
    EXPECT_DOUBLE_EQ(dialog.ChangeValue, 7.125);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Input form"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    // The fields are set by hand so the snapshot shows the '%' heading with a typed value, not the
    // state the Escape left behind.
    dialog.KeyChar = QStringLiteral("%");
    dialog.Label1->setText(InputHeading(dialog.KeyChar));
    dialog.RxCalcEdit1->setValue(12.5);
    quillon::test::SaveSnapshot(&dialog, QStringLiteral("TfrmInput"));
}

// The ranges come from the test, not the dialog. FormExecute loads col and row into the spin
// edits, where an out-of-range value is held to the range (12000 shows as 8000). On OK it writes
// them back, with row kept to four decimals, so 42.123456 returns as 42.1235. Cancel leaves both
// arguments untouched.
TEST(HeadingsDialog, ValuesComeBackWithinTheCallersRanges)
{
    TfrmHeadings dialog;
    dialog.RxSpinEdit1->setRange(500, 8000);
    dialog.RxSpinEdit1->setSingleStep(250);
    dialog.RxSpinEdit2->setRange(10, 250);
    // col starts above RxSpinEdit1's maximum of 8000 on purpose, to show the clamping.
    double col = 12000, row = 42.123456;
    double shownCol = 0, shownRow = 0;
    {
        const TScopedModalRunner ok([&](QDialog &) {
            shownCol = dialog.RxSpinEdit1->value();
            shownRow = dialog.RxSpinEdit2->value();
            dialog.BitBtn1->click();
        });
        EXPECT_TRUE(dialog.FormExecute(col, row));
    }
    EXPECT_EQ(shownCol, 8000);  // above the range: its maximum
    EXPECT_DOUBLE_EQ(col, 8000);
    EXPECT_DOUBLE_EQ(row, 42.1235);  // four decimals
    {
        const TScopedModalRunner typed([&](QDialog &) {
            dialog.RxSpinEdit1->setValue(2750);
            dialog.RxSpinEdit2->setValue(5);  // below the range: its minimum
            dialog.BitBtn1->click();
        });
        EXPECT_TRUE(dialog.FormExecute(col, row));
    }
    EXPECT_DOUBLE_EQ(col, 2750);
    EXPECT_DOUBLE_EQ(row, 10);
    {
        const TScopedModalRunner cancel([&](QDialog &) {
            dialog.RxSpinEdit1->setValue(3000);
            dialog.BitBtn2->click();
        });
        EXPECT_FALSE(dialog.FormExecute(col, row));
    }
    EXPECT_DOUBLE_EQ(col, 2750);  // unchanged
    EXPECT_DOUBLE_EQ(row, 10);
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Column and Row headings"));
    quillon::test::SaveSnapshot(&dialog, QStringLiteral("TfrmHeadings"));
}

// The width is read inside the runner after show(), because only then has the layout sized the
// window; reject() ends that showing so FormExecute returns.
TEST(GridDialogs, EachIsWideEnoughForItsWholeTitle)
{
    TfrmHeadings dialog;
    dialog.RxSpinEdit1->setRange(0, 9500);
    dialog.RxSpinEdit2->setRange(0, 250);
    double col = 3124, row = 100;
    int shownWidth = 0;
    const TScopedModalRunner ok([&](QDialog &d) {
        // Shown, the dialog takes the size its layout asks for.
        d.show();
        shownWidth = d.width();
        d.reject();
    });
    dialog.FormExecute(col, row);
    // The title bar shows the title in a bold face of the program's font beside its
    // icon and buttons: the window leaves room for all of it.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int titleText = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Column and Row headings"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Column and Row headings"));
    // Two lower bounds are checked: the bold title's advance plus a margin of four times 26
    // pixels, and whatever TitleBarWidth computes for the same title.
    EXPECT_GE(shownWidth, titleText + 4 * 26);
    EXPECT_GE(shownWidth, TitleBarWidth(dialog.windowTitle()));
    // So are the grid's other dialogs.
    TfrmInput input;
    TfrmCreateGrid create;
    // These two are shown without a runner. show() does not block, and hide() keeps them from
    // staying open for the rest of the test.
    for (QDialog *d : {static_cast<QDialog *>(&input), static_cast<QDialog *>(&create)}) {
        SCOPED_TRACE(d->windowTitle().toStdString());
        d->show();
        EXPECT_GE(d->width(), TitleBarWidth(d->windowTitle()));
        d->hide();
    }
}

// The limits (1 to 48 columns, 1 to 32 rows) and the defaults are checked before any showing. In
// the first showing only the column box is ticked, so 96 is held to 48, rows comes back as the
// untouched default 11, and createRows stays false.
TEST(CreateGridDialog, OkNeedsAnAxisAndTheCountsStayWithinTheGrid)
{
    TfrmCreateGrid dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create Grid"));
    // A count of 1 is taken as typed (the map refuses it with a message).
    EXPECT_EQ(dialog.RxSpinEdit1->minimum(), 1);
    EXPECT_EQ(dialog.RxSpinEdit1->maximum(), 48);
    EXPECT_EQ(dialog.RxSpinEdit3->minimum(), 1);
    EXPECT_EQ(dialog.RxSpinEdit3->maximum(), 32);
    EXPECT_EQ(dialog.RxSpinEdit1->value(), 11);
    EXPECT_EQ(dialog.RxSpinEdit2->value(), 9500);
    EXPECT_EQ(dialog.RxSpinEdit3->value(), 11);
    int cols = 0, rows = 0;
    double maxCol = 0, maxRow = 0;
    bool createCols = false, createRows = false;
    {
        const TScopedModalRunner runner([&](QDialog &) {
            // Both boxes start unticked: OK cannot be pressed, the spin edits are off.
            EXPECT_FALSE(dialog.CheckBox1->isChecked() || dialog.CheckBox2->isChecked());
            EXPECT_FALSE(dialog.BitBtn1->isEnabled());
            EXPECT_FALSE(dialog.RxSpinEdit1->isEnabled());
            // Clicked while disabled, OK does not close the dialog, so the showing continues to
            // the next steps.
            dialog.BitBtn1->click();  // does nothing
            dialog.CheckBox1->setChecked(true);
            EXPECT_TRUE(dialog.BitBtn1->isEnabled());
            EXPECT_TRUE(dialog.RxSpinEdit1->isEnabled() && dialog.RxSpinEdit2->isEnabled());
            EXPECT_FALSE(dialog.RxSpinEdit3->isEnabled());
            dialog.RxSpinEdit1->setValue(96);  // beyond the grid: held at 48
            dialog.RxSpinEdit2->setValue(7000);
            dialog.BitBtn1->click();
        });
        EXPECT_TRUE(dialog.ExecuteForm(cols, rows, maxCol, maxRow, createCols, createRows));
    }
    EXPECT_EQ(cols, 48);
    EXPECT_EQ(rows, 11);
    EXPECT_DOUBLE_EQ(maxCol, 7000);
    EXPECT_TRUE(createCols);
    EXPECT_FALSE(createRows);
    {
        const TScopedModalRunner runner([&](QDialog &) {
            EXPECT_FALSE(dialog.CheckBox1->isChecked());  // unticked again
            dialog.CheckBox2->setChecked(true);
            dialog.RxSpinEdit3->setValue(0);  // below one row: held at 1
            dialog.RxSpinEdit4->setValue(180.25);
            dialog.BitBtn2->click();
        });
        EXPECT_FALSE(dialog.ExecuteForm(cols, rows, maxCol, maxRow, createCols, createRows));
    }
    EXPECT_EQ(rows, 11);  // a cancelled dialog hands nothing back
    // The held value stays in the spin edit after Cancel: the dialog keeps its widget state
    // between showings and only leaves the out-arguments alone.
    EXPECT_EQ(dialog.RxSpinEdit3->value(), 1);
    // Both boxes are ticked so the snapshot shows the dialog with both axes chosen.
    dialog.CheckBox1->setChecked(true);
    dialog.CheckBox2->setChecked(true);
    quillon::test::SaveSnapshot(&dialog, QStringLiteral("TfrmCreateGrid"));
}

// The settings are a pair of callables. The reader returns the stored index, or 0 when the key is
// absent. The writer stores the index and returns whether the file was updated. The window reads
// the index when it is constructed, and Button1 writes it and hides the window.
TEST(AutoTuneWindow, TheChoiceIsKeptInTheSettingsFileBetweenRuns)
{
    // QTemporaryDir removes the directory and its file at the end of the test, so no settings file
    // outlives it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("JOTXXX.INI"));
    const TAutoTuneSettings settings{
        [file] { return quillon::TIniFile(file).ReadInteger(QStringLiteral("APPLICATION"), QStringLiteral("uselambda"), 0); },
        [file](int32_t v) {
            // Each write opens the file afresh, and UpdateFile's result is the success flag the
            // window checks.
            quillon::TIniFile ini(file);
            ini.WriteInteger(QStringLiteral("APPLICATION"), QStringLiteral("uselambda"), v);
            return ini.UpdateFile();
        }};
    {
        TfrmAutoTune window(settings);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Auto Tune"));
        EXPECT_EQ(window.ItemIndex(), 0);  // no key yet
        const QList<QRadioButton *> items = window.RadioGroup1->findChildren<QRadioButton *>();
        ASSERT_EQ(items.size(), 4);
        EXPECT_EQ(items[3]->text(), QStringLiteral("Use Both"));
        window.show();
        items[3]->click();
        EXPECT_EQ(window.ItemIndex(), 3);
        quillon::test::SaveSnapshot(&window, QStringLiteral("TfrmAutoTune"));
        window.Button1->click();
        EXPECT_FALSE(window.isVisible());
    }
    // The default here is -1, so a missing key cannot pass for a stored value.
    EXPECT_EQ(quillon::TIniFile(file).ReadInteger(QStringLiteral("APPLICATION"), QStringLiteral("uselambda"), -1), 3);
    // A fresh window on the same file starts from the stored 3, showing that the choice survives
    // the first window's destruction.
    TfrmAutoTune again(settings);
    EXPECT_EQ(again.ItemIndex(), 3);

    // A settings file that cannot be written is reported.
    quillon::test::ScriptedDialogs dialogs;
    // These settings read 2 and fail every write. The ScriptedDialogs made just before captures
    // the report instead of showing a real message box, and CloseClick must produce
    // SaveFailedText.
    TfrmAutoTune failing({[] { return 2; }, [](int32_t) { return false; }});
    EXPECT_EQ(failing.ItemIndex(), 2);
    failing.CloseClick();
    EXPECT_TRUE(dialogs.Shown(TfrmAutoTune::SaveFailedText()));
}
