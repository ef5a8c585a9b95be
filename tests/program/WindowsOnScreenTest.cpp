// Every window of the program on a laptop's 1280x800 screen, with the frames a
// window manager draws: each frame, title bar included, lies on the screen, and
// no screen stays above the others.
#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "ByteCodec.h"
#include "DisplayGauges.h"
#include "FrmMain.h"
#include "GaugeForm.h"
#include "GuiTestUtil.h"
#include "ModalRunner.h"
#include "ProgramWindows.h"
#include "ScreenProtocol.h"
#include "ShellWindowsFixture.h"
#include "WindowKeeper.h"

using namespace shelltest;

namespace programwindows {

// A title bar and borders as a window manager draws them.
const QMargins Frame(5, 28, 5, 5);

class EveryWindowOnScreen : public ShellFixture
{
protected:
    void SetUp() override { SetToldFrameMargins(Frame); }
    void TearDown() override
    {
        ShellFixture::TearDown();
        SetToldFrameMargins(std::nullopt);
    }
    void Start()
    {
        for (const auto &[name, form] : ScreenNames()) WithoutScreens << QString::fromLatin1(name);
        StartDM({});
        // As the program registers them.
        quillon::shell::RegisterProgramWindows(*dm);
        quillon::shell::KeepWindowsOnScreen();
        dm->Windows.CreateAll();
        main().show();
        Settle();
    }
    static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // Every showing top-level window's frame lies on the screen.
    static void ExpectAllOnScreen(const std::string &When)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
            const QRect frame = FrameRectOf(*w, QMargins());
            EXPECT_TRUE(Area().contains(frame))
                << When << ": " << w->objectName().toStdString() << " \"" << w->windowTitle().toStdString()
                << "\" frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        }
    }
};

TEST_F(EveryWindowOnScreen, TheScreenIsALaptops)
{
    ASSERT_EQ(Area(), QRect(0, 0, 1280, 800));
    Start();
    // The main window: at the left edge, its frame as high as the screen.
    const QRect main = FrameRectOf(this->main(), QMargins());
    EXPECT_EQ(main.topLeft(), QPoint(0, 0));
    EXPECT_EQ(main.height(), 800);
    EXPECT_EQ(this->main().geometry().top(), Frame.top());
    // Its bottom panel is inside the client area.
    EXPECT_TRUE(this->main().rect().contains(QRect(this->main().Button1->mapTo(&this->main(), QPoint(0, 0)),
                                                   this->main().Button1->size())));
    ExpectAllOnScreen("start");
}

TEST_F(EveryWindowOnScreen, EveryFunctionKeysScreen)
{
    Start();
    const std::pair<Qt::Key, const char *> keys[] = {
        {Qt::Key_F2, "TfrmSetup"},      {Qt::Key_F3, "TfrmFuelTune"},      {Qt::Key_F4, "TfrmIgnitionTune"},
        {Qt::Key_F5, "TfrmAuxilaries"}, {Qt::Key_F7, "TfrmTempCal"},       {Qt::Key_F8, "TfrmDisplayGauges"},
        {Qt::Key_F10, "TfrmAuxOutputs"}, {Qt::Key_F6, "TfrmAuxilaries"}, {Qt::Key_F9, "TMainForm"},
    };
    for (const auto &[key, name] : keys) {
        Key(key);
        Settle();
        QWidget *w = dm->Windows.Window(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->isVisible()) << name;
        ExpectAllOnScreen(name);
        // A screen is a window among the others, never kept above them.
        EXPECT_FALSE(w->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << name;
        quillon::test::SaveSnapshot(w->window(), QStringLiteral("onscreen-") + QString::fromLatin1(name));
    }
}

TEST_F(EveryWindowOnScreen, TheTuneAnalyserDockedInTheFuelScreenAndTheAirFuelSurface)
{
    Start();
    // Fuel map 1's axes, a measured and a target air/fuel map (ratios of petrol).
    TVykComPort &p = port();
    p.SetAFRConversion(1);
    for (int c = 0; c < 48; ++c) quillon::SetU16LE(p.MapImage, 15424 + 2 * c, c < 20 ? uint16_t(500 + 500 * c) : 0xFFFF);
    for (int r = 0; r < 32; ++r) quillon::SetU16LE(p.MapImage, 15360 + 2 * r, r < 16 ? uint16_t(200 + 40 * r) : 0xFFFF);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 48; ++c) {
            const auto at = size_t(48 * r + c);
            p.MapImage[at] = uint8_t(40 + c + 2 * r);
            p.MapImage[25600 + at] = uint8_t(r < 6 ? 147 : 147 - 2 * (r - 5));
            p.SetActualMap(uint8_t(c), uint8_t(r), uint16_t(120 + (3 * c + 5 * r) % 60), false);
        }
    Key(Qt::Key_F3);
    Settle();
    QWidget *fuel = dm->Windows.Window(QStringLiteral("TfrmFuelTune"));
    ASSERT_NE(fuel, nullptr);
    auto *protocol = dynamic_cast<TScreenProtocol *>(fuel);
    ASSERT_NE(protocol, nullptr);
    protocol->ReadECUBuffer();
    // The analyser's page: the measured map is the current grid and the chart's.
    auto *pages = fuel->findChild<QTabWidget *>(QStringLiteral("PageControl2"));
    ASSERT_NE(pages, nullptr);
    pages->setCurrentWidget(fuel->findChild<QWidget *>(QStringLiteral("TabSheet2")));
    Settle();
    quillon::test::SaveSnapshot(fuel, QStringLiteral("onscreen-FuelAnalyserPage"));
    const int height = fuel->height();
    Key(Qt::Key_F9);
    Settle();
    QWidget *analyser = dm->Windows.Window(QStringLiteral("TMainForm"));
    ASSERT_NE(analyser, nullptr);
    EXPECT_EQ(analyser->parentWidget(), fuel->findChild<QWidget *>(QStringLiteral("AnalyserPanel")));
    // Docked, the analyser takes the chart's place and no more: the screen keeps its
    // height and stays on the screen.
    EXPECT_EQ(fuel->height(), height);
    ExpectAllOnScreen("docked");
    quillon::test::SaveSnapshot(fuel, QStringLiteral("onscreen-FuelAnalyserDocked"));
    Key(Qt::Key_F9);
    Settle();
    quillon::test::SaveSnapshot(fuel, QStringLiteral("onscreen-FuelAnalyserUndocked"));
}

TEST_F(EveryWindowOnScreen, EveryRegisteredWindowShownOnItsOwn)
{
    Start();
    for (QObject *o : dm->Windows.Objects()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || !w->isWindow() || w == &main()) continue;
        w->show();
        Settle();
        ExpectAllOnScreen(w->metaObject()->className());
        w->hide();
        Settle();
    }
}

TEST_F(EveryWindowOnScreen, GaugePropertiesOfEachKind)
{
    Start();
    Key(Qt::Key_F8);
    Settle();
    auto &gauges = *dm->Windows.As<TfrmDisplayGauges>(QStringLiteral("TfrmDisplayGauges"));
    // A dial, an indicator and a number gauge, each with its own dialog.
    gauges.AddDialGauge1->trigger();
    gauges.AddIndicatorGauge1->trigger();
    gauges.AddNumberGauge1->trigger();
    int opened = 0;
    quillon::bound::TScopedModalRunner runner([&opened](QDialog &D) {
        D.show();
        Settle();
        ++opened;
        ExpectAllOnScreen(D.windowTitle().toStdString());
        D.reject();
    });
    for (TGaugeForm *g : gauges.GaugeForms)
        if (g->GaugeIndex >= 0) g->GaugeProperties1->trigger();
    EXPECT_EQ(opened, 3);
}

} // namespace programwindows
