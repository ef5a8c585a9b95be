// The "Telemetry" screen: its slots in the configuration image, adding and removing
// gauges, showing and hiding, its template files and its lay-out.

#include "GaugeTestUtil.h"

#include "DisplayGauges.h"
#include "GaugeScreenFile.h"
#include "GuiTestUtil.h"
#include "MotoMetr.h"
#include "ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>

#include <array>
#include <limits>

using namespace quillon;
using namespace quillon::gauges;

namespace {

// Checks screen 1 of the gauge screens against the port's configuration image. The fixture builds
// the screen over a port, counts its shown screens through its callback and points its templates
// at a temporary folder. Each test then writes or reads gauge slots straight in the image with
// GaugeSlot, StoreGauge and LoadGauge, drives the screen's menus, template actions and layout
// record, and compares the image, the gauge forms and the window geometry. Scripted dialogs answer
// file requests from dialogs.Files and record both the requests and the messages, so the tests can
// check what was asked and what was said.
class TelemetryScreen : public ::testing::Test
{
protected:
    TelemetryScreen()
    {
        QApplication::setQuitOnLastWindowClosed(false); // the screen is closed in a test
        screen = std::make_unique<TfrmDisplayGauges>(&port);
        // The screen passes +1 or -1, so openScreens is the number of times it is shown minus the
        // times it is closed; ShowHide expects 1 after show and 0 after close.
        screen->OnOpenScreensChanged = [this](int d) { openScreens += d; };
        // Saving and opening templates start in this folder; TemplateRoundTrip checks the dialog's
        // Folder against it.
        screen->TemplateFolder = dir.path();
    }

    // Decodes gauge g (0 to 8) of the given screen from the port's image, as the screen itself
    // would read it.
    TGaugeProperties Slot(int screenNumber, int g) { return LoadGauge(GaugeSlot(port.ConfigImage, screenNumber, g)); }
    void SetSlot(int screenNumber, int g, const TGaugeProperties &r)
    {
        StoreGauge(GaugeSlot(port.ConfigImage, screenNumber, g), r);
    }
    std::vector<int32_t> Types()
    {
        std::vector<int32_t> out;
        // A screen has nine slots, and type 0 marks a free slot.
        for (int g = 0; g < 9; ++g) out.push_back(screen->SlotGaugeType(g));
        return out;
    }
    std::vector<uint8_t> ScreenBytes(int screenNumber)
    {
        // A screen's nine slots follow one another from its first slot. 6912 bytes span all nine,
        // so this vector is the whole gauge area of one screen and can show a stray write anywhere
        // in it.
        const auto s = GaugeSlot(port.ConfigImage, screenNumber, 0);
        return std::vector<uint8_t>(s.begin(), s.begin() + 6912);
    }
    void Add(QAction *item, QPoint at)
    {
        // Opening the popup records where it opened, and the add item triggered next places its
        // gauge there: in the adding test, i = 4 opens at (40, 80) and the fifth gauge lands
        // there.
        screen->GaugeMenuPopup(at);
        item->trigger();
    }

    // Owns the configuration image that every slot read and write goes through.
    TVykComPort port;
    // Keeps the sample channel list in place for the whole test.
    gaugetest::ScopedChannelList channels{gaugetest::SampleChannels()};
    test::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    std::unique_ptr<TfrmDisplayGauges> screen;
    int openScreens = 0;
};

} // namespace

TEST_F(TelemetryScreen, CreatedAsScreenOne)
{
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("Telemetry"));
    EXPECT_EQ(screen->FormNumber(), 1);
    EXPECT_EQ(screen->minimumSize(), QSize(400, 300));
    // A tool window of its owner, never kept above every window: a screen worked in
    // comes in front of it. It keeps a window's minimise and maximise buttons.
    EXPECT_FALSE(screen->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(screen->windowType(), Qt::Tool);
    EXPECT_TRUE(screen->windowFlags().testFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    QStringList items;
    for (QAction *a : screen->GaugeMenu->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"Add Dial Gauge", "Add Indicator Gauge", "Add Scope Gauge", "Add Number Gauge",
                                  "Add Text Gauge", "Add 2D Scatter Chart", "-", "Copy Gauges", "Paste Gauges"}));
    EXPECT_FALSE(screen->PasteGauges1->isEnabled());
    QStringList menus;
    for (QAction *a : screen->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, QStringList{"Templates"});
    for (TGaugeForm *f : screen->GaugeForms) EXPECT_EQ(f->parentWidget(), screen->GaugeArea);
}

TEST_F(TelemetryScreen, AddingFillsTheFirstFreeSlotsOnly)
{
    TGaugeProperties other;
    FillNewGaugeDefaults(other, GaugeTypeDial, 1, 2);
    // A gauge on screen 2 shows whether filling screen 1 ever writes into another screen's bytes.
    SetSlot(2, 0, other); // the ignition screen's first gauge
    const auto screen2 = ScreenBytes(2);

    QAction *items[] = {screen->AddDialGauge1, screen->AddIndicatorGauge1, screen->AddNumberGauge1};
    // The items cycle through dial, indicator and number, which are stored as types 2, 1 and 4.
    for (int i = 0; i < 9; ++i) Add(items[i % 3], QPoint(10 * i, 20 * i));
    EXPECT_EQ(Types(), (std::vector<int32_t>{2, 1, 4, 2, 1, 4, 2, 1, 4}));
    const TGaugeProperties fifth = Slot(1, 4);
    EXPECT_EQ(QPoint(fifth.Left, fifth.Top), QPoint(40, 80)) << "placed where the menu opened";
    EXPECT_TRUE(screen->GaugeForms[4]->isVisibleTo(screen.get()));

    // The tenth changes nothing, here or on another screen.
    const auto before = ScreenBytes(1);
    // All nine slots are taken, so these three adds must leave the bytes as they were.
    for (QAction *a : {screen->AddDialGauge1, screen->AddNumberGauge1, screen->AddTextGauge1}) Add(a, QPoint(5, 5));
    EXPECT_EQ(ScreenBytes(1), before);
    EXPECT_EQ(ScreenBytes(2), screen2);

    // A removed gauge frees its slot for the next one.
    screen->GaugeForms[3]->RemoveGauge();
    EXPECT_EQ(screen->SlotGaugeType(3), 0);
    EXPECT_FALSE(screen->GaugeForms[3]->isVisible());
    // Slot 3 is now the first free one, so the number gauge goes there at the menu's point (7, 9).
    Add(screen->AddNumberGauge1, QPoint(7, 9));
    EXPECT_EQ(screen->SlotGaugeType(3), GaugeTypeNumber);
    EXPECT_EQ(Slot(1, 3).Left, 7);
    EXPECT_TRUE(screen->GaugeForms[3]->NumberGauge);
}

TEST_F(TelemetryScreen, GaugeKindsWithoutAVisualLeaveTheSlotFree)
{
    // Text, scope and 2D items store nothing in a slot, so each one reuses form 0 while slot 0
    // stays free.
    for (QAction *a : {screen->AddTextGauge1, screen->AddScopeGauge1, screen->Add2DGauge1}) {
        const auto before = ScreenBytes(1);
        Add(a, QPoint(50, 50));
        EXPECT_EQ(ScreenBytes(1), before) << a->text().toStdString();
        // An empty window of the smallest size shows at the top left corner.
        EXPECT_TRUE(screen->GaugeForms[0]->isVisibleTo(screen.get()));
        EXPECT_EQ(screen->GaugeForms[0]->geometry(), QRect(0, 0, 64, 32));
    }
    EXPECT_EQ(Types(), std::vector<int32_t>(9, 0));
    Add(screen->AddDialGauge1, QPoint(50, 50));
    EXPECT_EQ(screen->SlotGaugeType(0), GaugeTypeDial);
}

TEST_F(TelemetryScreen, DisplayGaugesShowsTypesOneToSeven)
{
    // Slot 0 is free (type 0); types 8 and -1 lie outside 1 to 7 and must leave their forms
    // hidden.
    const int32_t types[9] = {0, 8, -1, 2, 3, 5, 6, 4, 7};
    for (int g = 0; g < 9; ++g) {
        TGaugeProperties r;
        FillNewGaugeDefaults(r, types[g], 20 * g, 10);
        r.GaugeType = types[g];
        SetSlot(1, g, r);
    }
    screen->DisplayGauges();
    for (int g = 0; g < 9; ++g) {
        const bool shown = types[g] >= 1 && types[g] <= 7;
        EXPECT_EQ(screen->GaugeForms[size_t(g)]->isVisibleTo(screen.get()), shown) << g;
        if (shown) {
            EXPECT_EQ(screen->GaugeForms[size_t(g)]->GaugeType, types[g]) << "passed on unchanged";
        }
    }
    // A used slot of a type outside 1 to 7 still counts as taken when adding.
    Add(screen->AddDialGauge1, QPoint());
    // Slot 0 was the only free one, so the dial lands there, and the out-of-range types stay as
    // stored.
    EXPECT_EQ(screen->SlotGaugeType(0), GaugeTypeDial);
    EXPECT_EQ(screen->SlotGaugeType(1), 8);
    EXPECT_EQ(screen->SlotGaugeType(2), -1);
}

TEST_F(TelemetryScreen, ShowHideAndTheLayoutRecord)
{
    TFormParameters fp;
    fp.Left = 120;
    fp.Top = 80;
    fp.Width = 640;
    fp.Height = 480;
    fp.ShowForm = true;
    fp.Description = "kept";
    // The layout record goes into the screen's FormParameters bytes before show, so show takes its
    // position and size from the record.
    fp.Write(screen->FormParameters());
    screen->show();
    EXPECT_EQ(openScreens, 1);
    EXPECT_EQ(QRect(screen->x(), screen->y(), screen->width(), screen->height()), QRect(120, 80, 640, 480));
    screen->move(130, 90);
    screen->resize(700, 500);
    // Closing writes the current geometry back into the record and clears ShowForm, but
    // Description is kept.
    screen->close();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(openScreens, 0);
    fp = TFormParameters::Read(screen->FormParameters());
    EXPECT_EQ(QRect(fp.Left, fp.Top, fp.Width, fp.Height), QRect(130, 90, 700, 500));
    EXPECT_FALSE(fp.ShowForm);
    EXPECT_EQ(fp.Description, std::string_view("kept"));
    // Hiding counts as closing, so the counter returns to 0.
    screen->show();
    screen->hide();
    EXPECT_EQ(openScreens, 0);
}

TEST_F(TelemetryScreen, AStoredLayoutFarOffTheScreenComesBackOntoItAtAUsableSize)
{
    // Using the int32 extremes checks that the restored position is brought back onto the screen
    // without overflow.
    const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
    const std::array<std::array<int32_t, 4>, 4> cases = {{
        {big, big, 640, 480}, {small, small, 640, 480}, {big, 10, 1, 1}, {10, 10, big, 0}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << " " << c[2] << "x" << c[3]);
        TFormParameters fp;
        fp.Left = c[0];
        fp.Top = c[1];
        fp.Width = c[2];
        fp.Height = c[3];
        fp.Write(screen->FormParameters());
        screen->show();
        const QRect area = screen->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(screen->frameGeometry()))
            << screen->frameGeometry().x() << "," << screen->frameGeometry().y() << " " << screen->width() << "x"
            << screen->height();
        // The restored size is at least LeastRestoredSize, or the whole available area when that
        // is smaller.
        EXPECT_GE(screen->width(), std::min(LeastRestoredSize.width(), area.width()));
        EXPECT_GE(screen->height(), std::min(LeastRestoredSize.height(), area.height()));
        screen->hide();
    }
}

TEST_F(TelemetryScreen, LayOutBesideTheMainWindow)
{
    screen->move(100, 50);
    screen->resize(1500, 600);
    // With the main window shown 300 wide on a 1600-wide screen, the gauges start at x = 300 and
    // take the remaining 1600 - 300 = 1300.
    screen->WMSizeForm(TMainWindowGeometry{true, 300, QRect(0, 0, 1600, 900), 1600});
    EXPECT_EQ(screen->x(), 300);
    EXPECT_EQ(screen->width(), 1300);
    // Kept above the screens, the gauges never cover the whole screen: with the menu
    // window hidden they keep their place and size, and the screens take the room.
    const QRect before = screen->geometry();
    screen->WMSizeForm(TMainWindowGeometry{false, 300, QRect(0, 0, 1600, 900), 1600});
    EXPECT_EQ(screen->geometry(), before);
}

TEST_F(TelemetryScreen, TemplateRoundTrip)
{
    // Slots 0, 4 and 8 hold gauges; the free ones hold leftovers that must come back too.
    for (int g = 0; g < 9; ++g) {
        TGaugeProperties r;
        // Slots 0 and 8 hold dials and slot 4 a number gauge; every other slot has type 0.
        const int32_t type = g % 4 == 0 ? (g == 4 ? GaugeTypeNumber : GaugeTypeDial) : 0;
        // Free slots still get LED bar defaults, and Spare[5] = g + 1 marks each slot, so lost
        // leftovers or swapped slots would show in the bytes.
        FillNewGaugeDefaults(r, type == 0 ? GaugeTypeLEDBar : type, 30 * g, 20 * g);
        r.GaugeType = type;
        r.Spare[5] = uint8_t(g + 1);
        SetSlot(1, g, r);
    }
    screen->show();
    screen->move(33, 44);
    screen->resize(555, 444);
    const auto saved = ScreenBytes(1);
    const QString file = dir.filePath(QStringLiteral("track.SRT"));
    dialogs.Files.push_back(file);
    screen->SaveTemplate1->trigger();
    ASSERT_EQ(dialogs.FileRequests.size(), 1u);
    EXPECT_EQ(dialogs.FileRequests[0].Filter, QStringLiteral("VYK Screen Tempates|*.SRT;*.SCT"));
    EXPECT_EQ(dialogs.FileRequests[0].DefaultExt, QStringLiteral(".SCT"));
    EXPECT_EQ(dialogs.FileRequests[0].Folder, dir.path());
    EXPECT_TRUE(dialogs.FileRequests[0].OverwritePrompt);
    // 32768 bytes: a 128-byte layout record plus 6912 slot bytes give 7040 used, and every byte
    // after that must be zero.
    EXPECT_EQ(QFileInfo(file).size(), 32768);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.mid(7040), QByteArray(32768 - 7040, '\0')) << "the reserved part is zeros";
    f.close();

    // Change everything, then open the file again.
    for (int g = 0; g < 9; ++g) {
        TGaugeProperties r;
        FillNewGaugeDefaults(r, GaugeTypeLEDBar, 1, 1);
        SetSlot(1, g, r);
    }
    screen->DisplayGauges();
    screen->move(200, 200);
    screen->resize(800, 600);
    const int openBefore = openScreens;
    dialogs.Files.push_back(file);
    screen->OpenTemplate1->trigger();
    EXPECT_EQ(dialogs.FileRequests[1].Filter, QStringLiteral("VYK Screen Template|*.SRT;*.SCT"));
    EXPECT_EQ(dialogs.FileRequests[1].DefaultExt, QStringLiteral(".SCT"));
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(ScreenBytes(1), saved) << "all nine slots, free ones included";
    EXPECT_EQ(QRect(screen->x(), screen->y(), screen->width(), screen->height()), QRect(33, 44, 555, 444));
    EXPECT_EQ(openScreens, openBefore) << "the screen already showed: not counted again";
    EXPECT_TRUE(screen->GaugeForms[0]->DialGauge && screen->GaugeForms[0]->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->GaugeForms[4]->NumberGauge && screen->GaugeForms[4]->isVisibleTo(screen.get()));
    EXPECT_FALSE(screen->GaugeForms[1]->isVisibleTo(screen.get()));
}

TEST_F(TelemetryScreen, ABadTemplateChangesNothing)
{
    Add(screen->AddDialGauge1, QPoint(10, 10));
    Add(screen->AddNumberGauge1, QPoint(100, 10));
    const std::vector<uint8_t> image(port.ConfigImage.begin(), port.ConfigImage.end());

    const QString shortFile = dir.filePath(QStringLiteral("short.SRT"));
    QFile f(shortFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte short of 32768, which gives the read error with both counts in the message.
    f.write(QByteArray(32767, '\x02'));
    f.close();
    // Two opens: first the short file, then a path that does not exist.
    dialogs.Files = {shortFile, dir.filePath(QStringLiteral("missing.SRT"))};
    screen->OpenTemplate1->trigger();
    screen->OpenTemplate1->trigger();
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(dialogs.Messages[0].Text,
              QStringLiteral("\"%1\" is not a gauge screen file: Read beyond end of file (32767 of 32768 bytes)")
                  .arg(shortFile));
    EXPECT_EQ(dialogs.Messages[0].Kind, TMsgKind::Error);
    EXPECT_TRUE(dialogs.Messages[1].Text.startsWith(QStringLiteral("Cannot open file")));
    // Neither failure may touch any byte of the image.
    EXPECT_EQ(std::vector<uint8_t>(port.ConfigImage.begin(), port.ConfigImage.end()), image);
    EXPECT_TRUE(screen->GaugeForms[0]->DialGauge && screen->GaugeForms[0]->isVisibleTo(screen.get()))
        << "the gauges stay";
    EXPECT_TRUE(screen->GaugeForms[1]->NumberGauge);

    // A cancelled dialog does nothing either.
    screen->OpenTemplate1->trigger();
    screen->SaveTemplate1->trigger();
    EXPECT_EQ(dialogs.Messages.size(), 2u);
}

TEST_F(TelemetryScreen, TemplateRecordPieces)
{
    std::array<uint8_t, ConfigImageSize> img{};
    // The byte pattern changes with the offset, so a copy taken from the wrong place shows up.
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t(i * 31 + 7);
    const QByteArray rec = BuildGaugeScreenRecord(img, 1, QRect(-5, 6, 700, 800));
    ASSERT_EQ(rec.size(), 32768);
    // The record's first 128 bytes are a layout record that TFormParameters::Read accepts, holding
    // the rect passed in.
    TFormParameters fp = TFormParameters::Read(CBytes(reinterpret_cast<const uint8_t *>(rec.constData()), 128));
    EXPECT_EQ(QRect(fp.Left, fp.Top, fp.Width, fp.Height), QRect(-5, 6, 700, 800));
    // Layout records are 128 bytes per screen, so screen 1's record begins at 128, and record byte
    // 105 comes from 128 + 105.
    EXPECT_EQ(uint8_t(rec[105]), img[128 + 105]); // the rest of the layout as stored
    // Screen 1's slots begin at 1024 + 6912, and they fill record bytes 128 to 7039.
    EXPECT_EQ(uint8_t(rec[128]), img[1024 + 6912]);
    EXPECT_EQ(uint8_t(rec[7039]), img[1024 + 6912 + 6911]);

    std::array<uint8_t, ConfigImageSize> target{};
    // A record one byte short is rejected, and the target stays all zeros.
    EXPECT_FALSE(ApplyGaugeScreenRecord(rec.left(32767), target, 1));
    EXPECT_EQ(target, (std::array<uint8_t, ConfigImageSize>{}));
    ASSERT_TRUE(ApplyGaugeScreenRecord(rec, target, 3));
    // Applied as screen 3, layout bytes 16 to 127 land at 3 * 128 + 16; only those bytes of the
    // layout are compared.
    EXPECT_EQ(std::vector<uint8_t>(target.begin() + 3 * 128 + 16, target.begin() + 4 * 128),
              std::vector<uint8_t>(img.begin() + 128 + 16, img.begin() + 256));
    EXPECT_EQ(std::vector<uint8_t>(target.begin() + 1024 + 3 * 6912, target.begin() + 1024 + 4 * 6912),
              std::vector<uint8_t>(img.begin() + 1024 + 6912, img.begin() + 1024 + 2 * 6912));
    // The byte just after screen 3's slots, at 1024 + 4 * 6912, stays zero.
    EXPECT_EQ(target[1024 + 4 * 6912], 0) << "nothing beyond the screen's own slots";
}
