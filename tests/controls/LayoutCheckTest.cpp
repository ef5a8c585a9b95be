// The layout check every snapshot runs: windows with a control cut or drawn over
// another fail it, and name both controls and where they are; the widgets that share
// their place by design pass.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QVBoxLayout>

#include "GuiTestUtil.h"

namespace layoutchecktest {

using quillon::test::LayoutFaults;

const QString Caption = QStringLiteral("Match Cylinder to Sensor");

QWidget *Placed(QWidget *W, const QString &Name, const QRect &At)
{
    W->setObjectName(Name);
    W->setGeometry(At);
    return W;
}

// A window of fixed size whose controls sit where the case puts them.
struct Window
{
    QWidget Form;
    Window()
    {
        Form.setObjectName(QStringLiteral("frmFixture"));
        Form.setFixedSize(400, 300);
    }
    QStringList Faults()
    {
        Form.show();
        return LayoutFaults(&Form);
    }
};

TEST(LayoutCheck, AWindowLaidOutByItsLayoutsHasNoFaults)
{
    QWidget form;
    auto *top = new QVBoxLayout(&form);
    auto *box = new QGroupBox(Caption);
    auto *boxRows = new QFormLayout(box);
    boxRows->addRow(QStringLiteral("Cylinder 1"), new QCheckBox(QStringLiteral("Bank 2")));
    boxRows->addRow(new QPushButton(QStringLiteral("Read from ECU")));
    top->addWidget(box);
    // Pages of a tab widget share their place; one shows.
    auto *tabs = new QTabWidget;
    tabs->addTab(new QLabel(QStringLiteral("Water temperature")), QStringLiteral("Water"));
    tabs->addTab(new QLabel(QStringLiteral("Air temperature")), QStringLiteral("Air"));
    top->addWidget(tabs);
    // Contents larger than the scroll area showing part of them.
    auto *scroll = new QScrollArea;
    auto *contents = new QWidget;
    auto *rows = new QVBoxLayout(contents);
    for (int i = 0; i < 40; ++i) rows->addWidget(new QLabel(QStringLiteral("Row %1").arg(i)));
    scroll->setWidget(contents);
    scroll->setFixedHeight(80);
    top->addWidget(scroll);
    // Splitter handles wider than the gap they show.
    auto *split = new QSplitter;
    split->setHandleWidth(1);
    split->addWidget(new QLabel(QStringLiteral("Left pane")));
    split->addWidget(new QLabel(QStringLiteral("Right pane")));
    top->addWidget(split);
    // Pages of a stacked layout showing all of them lie over each other on purpose.
    auto *layers = new QWidget;
    auto *stack = new QStackedLayout(layers);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(new QLabel(QStringLiteral("Under")));
    stack->addWidget(new QLabel(QStringLiteral("Over")));
    top->addWidget(layers);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(LayoutFaults(&form), QStringList());
}

TEST(LayoutCheck, ControlsExactlyAsLargeAsTheirTextAndEdgeToEdgePass)
{
    Window w;
    auto *check = new QCheckBox(Caption, &w.Form);
    check->setGeometry(QRect(QPoint(0, 0), check->sizeHint()));
    auto *label = new QLabel(Caption, &w.Form);
    label->setGeometry(QRect(QPoint(0, 100), label->sizeHint()));
    // Side by side, touching: the next starts on the first column the other leaves.
    new QLabel(QStringLiteral("next"), &w.Form);
    w.Form.findChildren<QLabel *>().last()->setGeometry(label->geometry().right() + 1, 100, 40, label->height());
    // A child filling its parent to the last pixel.
    auto *panel = new QWidget(&w.Form);
    panel->setGeometry(0, 200, 400, 100);
    auto *inner = new QPushButton(QStringLiteral("OK"), panel);
    inner->setGeometry(panel->rect());
    EXPECT_EQ(w.Faults(), QStringList());
}

TEST(LayoutCheck, EachCutOrOverlapIsNamedWithBothRectangles)
{
    const struct
    {
        const char *What;
        std::function<void(QWidget &)> Make;
        QString Fault;
    } cases[] = {
        {"two labels over each other by one column",
         [](QWidget &F) {
             Placed(new QLabel(QStringLiteral("RPM"), &F), QStringLiteral("Label1"), {10, 10, 50, 20});
             Placed(new QLabel(QStringLiteral("TPS"), &F), QStringLiteral("Label2"), {59, 10, 50, 20});
         },
         QStringLiteral("QLabel Label2 [59,10 50x20] overlaps QLabel Label1 [10,10 50x20]")},
        {"a button past the window's right edge",
         [](QWidget &F) { Placed(new QPushButton(QStringLiteral("OK"), &F), QStringLiteral("Button1"), {330, 10, 71, 30}); },
         QStringLiteral("QPushButton Button1 [330,10 71x30] sticks out of QWidget frmFixture [0,0 400x300]")},
        {"a control inside the window but past its panel's bottom",
         [](QWidget &F) {
             QWidget *panel = Placed(new QWidget(&F), QStringLiteral("Panel7"), {0, 100, 200, 50});
             Placed(new QPushButton(QStringLiteral("Save"), panel), QStringLiteral("SaveButton"), {10, 30, 80, 30});
         },
         QStringLiteral("QPushButton SaveButton [10,130 80x30] sticks out of QWidget Panel7 [0,100 200x50]")},
        {"a control over a group box's title",
         [](QWidget &F) {
             QWidget *box = Placed(new QGroupBox(QStringLiteral("Knock"), &F), QStringLiteral("GroupBank"), {0, 0, 300, 200});
             Placed(new QLabel(QStringLiteral("Gain"), box), QStringLiteral("GainLabel"), {2, 0, 60, 20});
         },
         QStringLiteral("QLabel GainLabel [2,0 60x20] covers the title of QGroupBox GroupBank [0,0 300x200]")},
    };
    for (const auto &c : cases) {
        Window w;
        c.Make(w.Form);
        EXPECT_EQ(w.Faults(), QStringList{c.Fault}) << c.What;
    }
}

// The size at which the part of a button its style keeps for the text is exactly as
// wide as the caption.
std::function<QSize(QWidget *)> RoomFor(QStyle::SubElement Part)
{
    return [Part](QWidget *W) {
        QStyleOptionButton opt;
        opt.initFrom(W);
        opt.text = Caption;
        const QRect room = W->style()->subElementRect(Part, &opt, W);
        return QSize(W->fontMetrics().horizontalAdvance(Caption) + W->width() - room.width(), W->height());
    };
}

TEST(LayoutCheck, ACaptionOnePixelShortOfItsTextIsCut)
{
    // Each text control one pixel short of the size its text needs ("Match Cylinder to
    // Senso" is what would show), then at that size.
    const auto hint = [](QWidget *W) { return W->sizeHint(); };
    const struct
    {
        const char *What;
        QWidget *Control;
        std::function<QSize(QWidget *)> Fits;
        QSize Short;
        QString Fault;
    } cases[] = {
        {"check box", new QCheckBox(Caption), RoomFor(QStyle::SE_CheckBoxContents), {1, 0},
         QStringLiteral("is cut: it has ")},
        {"label", new QLabel(Caption), hint, {1, 0}, QStringLiteral("is cut: it needs ")},
        {"label cut at the bottom", new QLabel(Caption), hint, {0, 1}, QStringLiteral("is cut: it needs ")},
        {"push button", new QPushButton(Caption), RoomFor(QStyle::SE_PushButtonContents), {1, 0},
         QStringLiteral("is cut: it has ")},
        {"group box title", new QGroupBox(Caption),
         [](QWidget *W) {
             // The style draws the title from its left margin, as wide as the text and a space.
             auto *g = static_cast<QGroupBox *>(W);
             QStyleOptionGroupBox opt;
             opt.initFrom(g);
             opt.text = g->title();
             opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
             const QRect title = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
             return QSize(title.right() + 1, 100);
         },
         {1, 0}, QStringLiteral("is cut: it draws its title \"Match Cylinder to Sensor\" at ")},
    };
    for (const auto &c : cases) {
        Window w;
        c.Control->setParent(&w.Form);
        c.Control->setObjectName(QStringLiteral("GroupBank"));
        c.Control->setGeometry(0, 0, 400, 100);
        const QSize fits = c.Fits(c.Control);
        c.Control->resize(fits - c.Short);
        const QStringList faults = w.Faults();
        ASSERT_EQ(faults.size(), 1) << c.What << ": " << faults.join('\n').toStdString();
        EXPECT_TRUE(faults[0].startsWith(QLatin1String(c.Control->metaObject()->className()) +
                                         QStringLiteral(" GroupBank [0,0 ")))
            << faults[0].toStdString();
        EXPECT_TRUE(faults[0].contains(c.Fault)) << faults[0].toStdString();
        EXPECT_TRUE(faults[0].contains(Caption)) << faults[0].toStdString();
        c.Control->resize(fits);
        EXPECT_EQ(LayoutFaults(&w.Form), QStringList()) << c.What;
    }
}

TEST(LayoutCheck, ASnapshotOfAFaultyWindowFailsTheTestNamingTheWindow)
{
    Window w;
    Placed(new QLabel(QStringLiteral("RPM"), &w.Form), QStringLiteral("Label1"), {10, 10, 50, 20});
    Placed(new QLabel(QStringLiteral("TPS"), &w.Form), QStringLiteral("Label2"), {30, 10, 50, 20});
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        quillon::test::SaveSnapshot(&w.Form, QStringLiteral("Fixture"));
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find("Fixture: QWidget frmFixture 400x300"), std::string::npos) << message;
    EXPECT_NE(message.find("QLabel Label2 [30,10 50x20] overlaps QLabel Label1 [10,10 50x20]"), std::string::npos)
        << message;

    // Moved apart, the same window passes.
    w.Form.findChild<QLabel *>(QStringLiteral("Label2"))->move(60, 10);
    ::testing::TestPartResultArray none;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &none);
        quillon::test::SaveSnapshot(&w.Form, QStringLiteral("Fixture"));
    }
    EXPECT_EQ(none.size(), 0);
}

} // namespace layoutchecktest
