// The screen kit's check that every command of a screen does something or says why
// not: run on the frame of every kind, and on a small screen with one of each case.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include "ScreenCommands.h"
#include "ScreenTestUtil.h"

using namespace screentest;

TEST(ScreenCommands, TheFrameOfEveryKindHasNoDeadCommand)
{
    TVykComPort port;
    for (const TScreenKind *kind : {&kAuxInputsScreen, &kIgnitionScreen, &kFuelScreen, &kSetupScreen,
                                    &kCalibrationScreen, &kAuxOutputsScreen}) {
        TestFrame f(*kind, port);
        EXPECT_EQ(DescribeDeadCommands(DeadCommands(f)).toStdString(), "") << kind->ClassName;
    }
}

TEST(ScreenCommands, FindsWhatDoesNothingAndNothingElse)
{
    QWidget screen;
    const auto button = [&](const char *Name) {
        auto *b = new QPushButton(QString::fromLatin1(Name), &screen);
        b->setObjectName(QString::fromLatin1(Name));
        return b;
    };
    QObject::connect(button("Clicked"), &QPushButton::clicked, [] {});
    QObject::connect(button("Toggled"), &QPushButton::toggled, [] {});
    button("Dead");
    button("Hidden")->hide();
    DisableUntilBuilt(*button("NotYet"), QStringLiteral("Not available yet."));
    button("DisabledSilently")->setEnabled(false);
    auto *group = new QButtonGroup(&screen);
    group->addButton(button("InAGroup"));
    QObject::connect(group, &QButtonGroup::idClicked, [](int) {});
    new QCheckBox(QStringLiteral("a value"), &screen);

    auto *menu = new QMenu(&screen);
    QObject::connect(menu->addAction(QStringLiteral("Run")), &QAction::triggered, [] {});
    menu->addAction(QStringLiteral("&Nothing"));
    menu->addSeparator();
    menu->addMenu(QStringLiteral("Sub"))->addAction(QStringLiteral("Deep dead"));
    QAction *hidden = menu->addAction(QStringLiteral("Hidden item"));
    hidden->setVisible(false);
    QAction *grey = menu->addAction(QStringLiteral("Grey"));
    grey->setEnabled(false); // its tooltip is only its caption: no reason given
    DisableUntilBuilt(*menu->addAction(QStringLiteral("Later")), QStringLiteral("Not available yet."));
    auto *tool = new QToolButton(&screen);
    tool->setDefaultAction(menu->actions().front()); // judged as the action
    new QShortcut(QKeySequence(QStringLiteral("Ctrl+K")), &screen);

    QStringList found;
    for (const TDeadCommand &d : DeadCommands(screen)) found << d.Kind + ":" + d.Name;
    found.sort();
    EXPECT_EQ(found, (QStringList{"action:Deep dead", "action:Grey", "action:Nothing", "button:Dead",
                                  "button:DisabledSilently", "shortcut:Ctrl+K"}));

    // A menu that handles its items itself counts for every item in it.
    QObject::connect(menu, &QMenu::triggered, [](QAction *) {});
    found.clear();
    for (const TDeadCommand &d : DeadCommands(screen)) found << d.Name;
    EXPECT_FALSE(found.contains("Nothing"));
    EXPECT_TRUE(found.contains("Dead"));
}
