#pragma once
// A configuration screen in the program: the data module started as the shell's
// fixture starts it, with the real screen (not a stand-in) registered the way the
// program registers the configuration windows; the program's help window over a
// help file of a few entries, and the pointer moved over a control.

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <initializer_list>
#include <optional>
#include <vector>

#include "ConfigWindows.h"
#include "FrmHelp.h"
#include "FrmMain.h"
#include "HelpFile.h"
#include "ShellWindowsFixture.h"

namespace configtest {

template <class TScreen> class ConfigProgramFixture : public shelltest::ShellFixture
{
protected:
    // Name is the window's registered name, e.g. "TfrmSetup".
    explicit ConfigProgramFixture(const char *Name) : m_name(QString::fromLatin1(Name)) {}

    void Start()
    {
        WithoutScreens = {m_name};
        StartDM({});
        quillon::shell::RegisterConfigWindows(*dm);
        dm->Windows.CreateAll();
        main().show();
    }
    // The program with this screen alone real, the simulated ECU found and its tune read
    // (Yes to the offer) over a link made quick, the screen shown on its first page and
    // the dialogs' record empty. With StreamModel the idle values stream laid out as that
    // model's, so a link to an ECU of another model than 161 stays attached.
    void StartOnLine(shelltest::TQuickLink Quick, std::optional<uint8_t> StreamModel = std::nullopt)
    {
        WithoutScreens = {m_name};
        StartDM();
        quillon::shell::RegisterConfigWindows(*dm);
        dm->Windows.CreateAll();
        main().show();
        MakeLinkQuick(Quick);
        if (!StreamModel) {
            ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
        } else {
            CountConnections();
            StreamAs(*StreamModel);
            dialogs.Answers = {quillon::TMsgResult::Yes};
            ASSERT_TRUE(Connect()) << dialogs.Texts().join('|').toStdString();
            ASSERT_TRUE(port().AlreadyReadFromECU);
        }
        Screen().show();
        Screen().PageControl1->setCurrentIndex(0);
        dialogs.Messages.clear();
        dialogs.Answers.clear();
    }
    // Idle values streamed as an ECU of Model lays them out.
    void StreamAs(uint8_t Model)
    {
        quillon::ecusim::StreamValues v;
        const quint32 a = sim->Address().toIPv4Address();
        v.Address = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
        v.RPM = 900;
        stream->SetValues(v, Model);
        stream->Start(10);
    }
    TScreen *Find() { return dm->Windows.As<TScreen>(m_name); }
    TScreen &Screen() { return *Find(); }

    // The program's help window, shown beside the screen, over a help file holding an
    // entry "About <topic>." for each (help screen code, topic) and one to start from.
    TfrmHelp &OpenHelp(std::initializer_list<std::pair<const char *, const char *>> Entries)
    {
        quillon::shell::THelpBook book;
        book.CreateEmpty();
        // The entry shown before each pointing (ExpectHelpAt).
        EXPECT_TRUE(book.Add(QStringLiteral("NONE"), QStringLiteral("Before"), QStringLiteral("Before"), AboutText("Before")));
        for (const auto &[code, topic] : Entries)
            EXPECT_TRUE(book.Add(QLatin1String(code), QLatin1String(topic), QLatin1String(topic), AboutText(topic)));
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("HelpUnderTest"));
        QDir().mkpath(folder);
        QString error;
        EXPECT_TRUE(book.Save(QDir(folder).filePath(QLatin1String(quillon::shell::DefaultHelpFileName)), error))
            << error.toStdString();
        auto *help = qobject_cast<TfrmHelp *>(dm->Windows.Create(QStringLiteral("TfrmHelp")));
        EXPECT_NE(help, nullptr);
        help->Location.Folder = folder;
        help->Location.ShippedFolder.clear();
        help->show();
        help->move(Screen().frameGeometry().right() + 20, 0);
        return *help;
    }
    static QString AboutText(const char *Topic) { return QStringLiteral("About %1.").arg(QLatin1String(Topic)); }

    // Brings the pages that hold W to the front, from the outermost page control in.
    static void Reveal(QWidget *W)
    {
        std::vector<std::pair<QTabWidget *, QWidget *>> pages;
        for (QWidget *w = W; w && !w->isWindow(); w = w->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                if (tabs->indexOf(w) >= 0) pages.emplace_back(tabs, w);
        for (auto it = pages.rbegin(); it != pages.rend(); ++it) it->first->setCurrentWidget(it->second);
    }

    // Moves the pointer to At in Over (its middle by default) through Over's window, as
    // a user's mouse reaches it: what lies there (a spin edit's text field, a combo's
    // face) takes the move, whatever window is above it on the screen.
    static void PointAt(QWidget *Over, std::optional<QPoint> At = std::nullopt)
    {
        QWindow *window = Over->window()->windowHandle();
        ASSERT_NE(window, nullptr);
        QTest::mouseMove(window, window->mapFromGlobal(Over->mapToGlobal(At.value_or(Over->rect().center()))));
    }
    static void RightClick(QWidget *Over)
    {
        QWindow *window = Over->window()->windowHandle();
        ASSERT_NE(window, nullptr);
        QTest::mouseClick(window, Qt::RightButton, {}, window->mapFromGlobal(Over->mapToGlobal(Over->rect().center())));
    }

    // Points at Over with another entry shown: the help window shows Topic's entry, or
    // (Topic nullptr) keeps the one it showed.
    static void ExpectHelpAt(TfrmHelp &Help, QWidget *Over, const char *Topic, std::optional<QPoint> At = std::nullopt)
    {
        ASSERT_NE(Over, nullptr);
        SCOPED_TRACE(Over->objectName().toStdString());
        Reveal(Over);
        ASSERT_TRUE(Over->isVisible());
        Help.SetText(QStringLiteral("NONE"), QStringLiteral("Before"));
        PointAt(Over, At);
        if (Topic) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return Help.windowTitle() == QLatin1String(Topic); }, 5000))
                << "shown: " << Help.windowTitle().toStdString() << ", expected: " << Topic;
            EXPECT_TRUE(Help.RichEdit1->toPlainText().contains(AboutText(Topic)));
        } else {
            QApplication::processEvents();
            EXPECT_EQ(Help.windowTitle(), QStringLiteral("Before"));
        }
    }

private:
    QString m_name;
};

} // namespace configtest
