#include <gtest/gtest.h>

#include <QLabel>

#include <limits>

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

TEST(ScreenLayout, StoredBoundsComeOntoTheWorkAreaAtAUsableSize)
{
    // Stored values as a template may hold them, the ends of the 32-bit range
    // included: the frame always lands inside the work area, at least the least
    // size, at most the area.
    const QRect area(0, 24, 1920, 1016);
    const QMargins m(3, 28, 3, 3);
    const QSize least(300, 200);
    const qint64 big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
    struct Case
    {
        qint64 Left, Top, Width, Height;
        QRect Frame;
    };
    const Case cases[] = {
        // Inside the area: kept as stored (client size grown by the frame).
        {100, 50, 800, 600, QRect(100, 50, 806, 631)},
        // Right and bottom edges exactly on the area's: kept.
        {1920 - 806, 1040 - 631, 800, 600, QRect(1114, 409, 806, 631)},
        // One pixel past them: moved back by one.
        {1920 - 805, 1040 - 630, 800, 600, QRect(1114, 409, 806, 631)},
        // Above the top or left of the left edge: moved in.
        {-1, 23, 800, 600, QRect(0, 24, 806, 631)},
        // Far off in every direction.
        {big, big, 800, 600, QRect(1114, 409, 806, 631)},
        {small, small, 800, 600, QRect(0, 24, 806, 631)},
        {big, small, big, big, area},
        // Too small to use: the least size (the window's, or the usable floor).
        {500, 300, 1, 1, QRect(500, 300, 306, 231)},
        {500, 300, small, 0, QRect(500, 300, 306, 231)},
        // Larger than the area: the area.
        {0, 24, 5000, 600, QRect(0, 24, 1920, 631)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Left << "," << c.Top << " " << c.Width << "x" << c.Height);
        const QRect r = RestoredFrame(c.Left, c.Top, c.Width, c.Height, m, least, area);
        EXPECT_EQ(r, c.Frame);
        EXPECT_TRUE(area.contains(r));
    }
    // The usable floor holds for a window with no least size of its own.
    const QRect floor = RestoredFrame(10, 30, 1, 1, QMargins(), QSize(), area);
    EXPECT_EQ(floor.size(), LeastRestoredSize);

    // A window restored through RestoreBounds lands inside the area given.
    QLabel w;
    RestoreBounds(w, big, big, 1, big, m, area);
    EXPECT_TRUE(area.contains(w.geometry().marginsAdded(m))) << w.geometry().x() << "," << w.geometry().y();
    EXPECT_GE(w.width(), LeastRestoredSize.width());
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
