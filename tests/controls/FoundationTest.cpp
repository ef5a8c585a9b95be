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

    // The frame stays inside the work area from top to bottom: a title bar above the
    // top (a restored y of 0 for the client area) or a frame taller than the area
    // comes back inside it.
    main.Visible = true;
    main.WorkArea = QRect(0, 24, 1920, 1016);
    struct Case { QRect frame; QRect placed; };
    const Case cases[] = {
        {QRect(400, -30, 800, 600), QRect(400, 24, 800, 600)},
        {QRect(400, 0, 800, 1100), QRect(400, 24, 800, 1016)},
        {QRect(400, 700, 800, 600), QRect(400, 440, 800, 600)},
        {QRect(400, 100, 800, 600), QRect(400, 100, 800, 600)},
    };
    for (const Case &c : cases) EXPECT_EQ(LayOutBesideMain(c.frame, main).Geometry, c.placed) << c.frame.y();
}

TEST(ScreenLayout, TheFramePlacedKeepsItsTitleBarOnTheScreen)
{
    // Before a window was shown the window system reports no frame: the main
    // window's margins stand for it, and the client area goes inside them.
    QLabel w;
    const QMargins frame(3, 28, 3, 3);
    PlaceFrame(w, QRect(0, 0, 800, 600), frame);
    EXPECT_EQ(w.geometry(), QRect(3, 28, 794, 569));
    EXPECT_EQ(FrameRectOf(w, frame), QRect(0, 0, 800, 600));
    // Shown, the window's own frame counts (the offscreen platform reports one too).
    w.show();
    const QMargins own = FrameMarginsOf(w, frame);
    PlaceFrame(w, QRect(0, 0, 800, 600), frame);
    EXPECT_EQ(w.frameGeometry().top(), 0) << own.top();
    EXPECT_EQ(FrameRectOf(w, frame), w.frameGeometry());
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
