#include <gtest/gtest.h>

#include <QLabel>

#include "GuiTestUtil.h"
#include "ScreenProtocol.h"
#include "ScriptedDialogs.h"

TEST(ScreenLayout, BesideTheMainWindowOrFillingTheWorkArea)
{
    TMainWindowGeometry main{true, 260, QRect(0, 0, 1920, 1040), 1920};
    // Left of the main window's right edge: moved right; too wide: cut to the room left.
    auto p = LayOutBesideMain(QRect(100, 50, 1800, 700), main);
    EXPECT_FALSE(p.FillWorkArea);
    EXPECT_EQ(p.Geometry, QRect(260, 50, 1660, 700));
    // Already clear of it and narrow enough: unchanged.
    p = LayOutBesideMain(QRect(400, 10, 800, 600), main);
    EXPECT_EQ(p.Geometry, QRect(400, 10, 800, 600));
    main.Visible = false;
    p = LayOutBesideMain(QRect(400, 10, 800, 600), main);
    EXPECT_TRUE(p.FillWorkArea);
    EXPECT_EQ(p.Geometry, main.WorkArea);
}

TEST(Dialogs, ScriptedStandInAnswersAndRecords)
{
    {
        quillon::test::ScriptedDialogs dialogs;
        dialogs.Answers.push_back(quillon::TMsgResult::Yes);
        EXPECT_TRUE(quillon::Dialogs().YesNo(QStringLiteral("Do you want to read from the ECU ?")));
        EXPECT_EQ(quillon::Dialogs().YesNoCancel(QStringLiteral("Save?")), quillon::TMsgResult::No);
        quillon::Dialogs().ShowMessage(QStringLiteral("Communication Lost"));
        EXPECT_EQ(dialogs.Texts(), (QStringList{QStringLiteral("Do you want to read from the ECU ?"),
                                                QStringLiteral("Save?"),
                                                QStringLiteral("Communication Lost")}));
    }
    // Uninstalled: the log-only default declines.
    EXPECT_FALSE(quillon::Dialogs().YesNo(QStringLiteral("q")));
    EXPECT_EQ(quillon::FilterToNameFilters(QStringLiteral("Quillon Files|*.JTN|Both|*.SRT;*.SCT")),
              (QStringList{QStringLiteral("Quillon Files (*.JTN)"), QStringLiteral("Both (*.SRT *.SCT)")}));
}

TEST(Snapshots, WrittenOnlyWhenAFolderIsSet)
{
    QLabel l(QStringLiteral("snapshot"));
    const QByteArray old = qgetenv("QUILLON_SNAPSHOT_DIR");
    qunsetenv("QUILLON_SNAPSHOT_DIR");
    EXPECT_TRUE(quillon::test::SaveSnapshot(&l, QStringLiteral("x")).isEmpty());
    if (!old.isEmpty()) qputenv("QUILLON_SNAPSHOT_DIR", old);
}
