// The main window's file commands: opening a tune (the caption, the screens, the
// date, the version warning), the base maps, saving a tune under the name rule, and
// the screen templates.

#include "RevLimits.h"
#include "ShellWindowsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ShellTestUtil.h"

using namespace shelltest;

namespace {

void SetTuneDate(TVykComPort &p, int year, int month, int day, int hour, int minute)
{
    quillon::SetU16LE(p.OnChipBlock2Image, 224, uint16_t(year));
    p.OnChipBlock2Image[226] = uint8_t(month);
    p.OnChipBlock2Image[227] = uint8_t(day);
    p.OnChipBlock2Image[228] = uint8_t(hour);
    p.OnChipBlock2Image[229] = uint8_t(minute);
}

const QStringList TuneRefresh = {"TfrmSetup.ReadECUBuffer",      "TfrmIgnitionTune.ReadECUBuffer",
                                 "TfrmFuelTune.ReadECUBuffer",   "TfrmAuxilaries.ReadECUBuffer",
                                 "TfrmAuxOutputs.ReadECUBuffer", "TfrmTempCal.ReadECUBuffer"};
const QStringList LayoutRefresh = {"TfrmIgnitionTune.InitializeScreen", "TfrmFuelTune.InitializeScreen",
                                   "TfrmDisplayGauges.InitializeScreen", "TfrmTempCal.InitializeScreen"};

} // namespace

class MainFilesTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        StartDM({});
        main().show();
        calls.clear();
    }
    QString Path(const char *name) { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    // A tune file of the image as it is now, then the image cleared.
    QString MakeTune(const char *name)
    {
        const QString file = Path(name);
        EXPECT_TRUE(dm->SaveTuneToFile(false, file)) << dm->LastFileError.toStdString();
        port().ClearECUBuffer(true);
        port().OnChipBlock2Image.fill(0);
        return file;
    }
};

TEST_F(MainFilesTest, OpeningATuneFillsTheImageAndRefreshesTheScreens)
{
    port().ParameterImage[10] = 0x5A;
    SetTuneDate(port(), 2024, 3, 14, 10, 7);
    const QString tune = MakeTune("car.JTN");
    dialogs.Files = {tune};
    main().OpenTuneFile1->trigger();

    EXPECT_EQ(dialogs.FileRequests.back().Folder, dm->TunesFolder);
    EXPECT_EQ(dialogs.FileRequests.back().DefaultExt, ".JTN");
    EXPECT_EQ(main().windowTitle(), "Quillon Tuning System - " + tune);
    EXPECT_EQ(port().ParameterImage[10], 0x5A);
    EXPECT_EQ(main().Label10->text(), "14/03/2024  10:07");
    EXPECT_EQ(Calls("ReadECUBuffer"), TuneRefresh);
    EXPECT_EQ(Calls("InitializeScreen"), LayoutRefresh);
    EXPECT_TRUE(dialogs.Messages.empty());
    // The save dialog now proposes the tune opened.
    main().SaveTuneFile();
    EXPECT_EQ(dialogs.FileRequests.back().FileName, tune);
    EXPECT_EQ(dialogs.FileRequests.back().Folder, dir.path());

    // Without the ECU set-up: the parameter block stays cleared.
    port().ParameterImage[10] = 0x11;
    dialogs.Files = {tune};
    main().OpenTuneWithoutECUSetup1->trigger();
    EXPECT_EQ(port().ParameterImage[10], 0);
}

TEST_F(MainFilesTest, NothingChangesWithoutATuneFile)
{
    port().ParameterImage[10] = 0x5A;
    const QString tune = MakeTune("car.JTN");
    dialogs.Files = {tune};
    main().OpenTuneFile(false, false);
    const QString caption = main().windowTitle();
    port().ParameterImage[10] = 0x77; // an edit since
    QFile other(Path("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not a tune");
    other.close();
    QFile bad(Path("bad.JTN"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a tune either");
    bad.close();
    calls.clear();
    dialogs.Messages.clear();

    // Cancelled; another extension (the edit is not overwritten by the tune before); a broken tune.
    for (const QString &choice : {QString(), other.fileName(), bad.fileName()}) {
        SCOPED_TRACE(choice.toStdString());
        dialogs.Files = {choice};
        main().OpenTuneFile(false, false);
        EXPECT_EQ(port().ParameterImage[10], 0x77);
        EXPECT_EQ(main().windowTitle(), caption);
        EXPECT_TRUE(calls.isEmpty());
    }
    // Only the broken tune is reported.
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Kind, quillon::TMsgKind::Error);
    EXPECT_EQ(dialogs.Messages[0].Text, dm->LastFileError);
}

TEST_F(MainFilesTest, DatesAndVersions)
{
    struct Case { int year, month, day; int ecuVersion, tuneVersion; bool attached; const char *date; const char *warning; };
    const Case cases[] = {
        {2021, 13, 40, 22, 22, false, "Not Recorded", nullptr},
        {2023, 6, 1, 7, 6, true, "01/06/2023  12:30", "Tune File version is older than ECU version."},
        {2023, 6, 1, 6, 7, true, "01/06/2023  12:30", "Tune File version is newer than ECU version."},
        // Off line the tune's own version is taken: nothing to compare.
        {2023, 6, 1, 7, 6, false, "01/06/2023  12:30", nullptr},
        {2023, 6, 1, 22, 22, true, "01/06/2023  12:30", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date + std::string(" ") + std::to_string(c.ecuVersion) + "/" + std::to_string(c.tuneVersion));
        PortAccess::SetAttached(port(), false);
        PortAccess::SetVersion(port(), uint16_t(c.tuneVersion));
        SetTuneDate(port(), c.year, c.month, c.day, 12, 30);
        const QString tune = MakeTune("version.JTN");
        PortAccess::SetAttached(port(), c.attached);
        port().VersionBlockImage[1] = uint8_t(c.ecuVersion);
        dialogs.Messages.clear();
        dialogs.Files = {tune};
        main().OpenTuneFile(false, false);
        EXPECT_EQ(main().Label10->text(), c.date);
        EXPECT_EQ(dialogs.Texts(), c.warning ? QStringList{c.warning} : QStringList{});
    }
    PortAccess::SetAttached(port(), false);
}

TEST_F(MainFilesTest, BaseMaps)
{
    port().ParameterImage[10] = 0x5A;
    SetTuneDate(port(), 2022, 2, 2, 2, 2);
    const QString withSetup = MakeTune("base.JTN");
    // A base map from elsewhere: no on-chip record.
    ASSERT_TRUE(dm->LoadTuneFile(withSetup));
    ASSERT_TRUE(dm->DataTable->Locate("RecordType;RecID", QVariantList{"ECUONCHIP", 1}));
    dm->DataTable->Delete();
    const QString foreign = Path("foreign.JTN");
    dm->DataTable->SaveToFile(foreign);

    dialogs.Files = {withSetup};
    main().OpenBaseMapsFiles1->trigger();
    EXPECT_EQ(dialogs.FileRequests.back().Folder, QDir(dm->BaseFolder()).filePath("PELLAM Base Maps"));
    EXPECT_EQ(port().ParameterImage[10], 0x5A);
    QStringList noAuxOutputs = TuneRefresh;
    noAuxOutputs.removeAll("TfrmAuxOutputs.ReadECUBuffer");
    EXPECT_EQ(Calls("ReadECUBuffer"), noAuxOutputs);
    EXPECT_EQ(main().Label10->text(), "02/02/2022  02:02");

    calls.clear();
    main().Label10->setText("No File");
    dialogs.Files = {foreign};
    main().OpenBaseMapFile();
    EXPECT_EQ(dialogs.Texts(), QStringList{"You must use the VYK Quillon software for this file."});
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(main().Label10->text(), "No File");
}

TEST_F(MainFilesTest, SavingATuneCorrectsItsName)
{
    const std::pair<const char *, const char *> cases[] = {
        {"car.txt", "car.JTN"}, {"car.jtn", "car.jtn"}, {"car.ab", "car.ab.JTN"}};
    main().Label11->setText("14/03/2024  10:12");
    // Rev limits as the level allows already: the save has nothing to tell.
    quillon::revlimits::CapImage(port().ParameterImage, port().ECUPELLAM());
    for (const auto &[chosen, written] : cases) {
        dialogs.Files = {Path(chosen)};
        EXPECT_TRUE(main().SaveTuneFile());
        EXPECT_TRUE(QFileInfo::exists(Path(written))) << written;
        EXPECT_EQ(main().Label10->text(), "14/03/2024  10:12");
    }
    EXPECT_FALSE(QFileInfo::exists(Path("car.txt")));
    EXPECT_EQ(dialogs.FileRequests.back().Folder, dm->TunesFolder);
    EXPECT_TRUE(dialogs.Texts().isEmpty()); // nothing was there to replace
}

TEST_F(MainFilesTest, TheOverwriteQuestionNamesTheFileWritten)
{
    // "car.txt" does not exist, but "car.JTN", which it becomes, does: the question
    // is asked for "car.JTN", and "No" leaves that file byte for byte.
    QFile old(Path("car.JTN"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older tune");
    old.close();
    const QString question = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                 .arg(QDir::toNativeSeparators(Path("car.JTN")));
    dialogs.Files = {Path("car.txt")};
    dialogs.Answers = {quillon::TMsgResult::No};
    EXPECT_FALSE(main().SaveTuneFile());
    EXPECT_EQ(dialogs.Texts(), QStringList{question});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "older tune");
    old.close();
    // "Yes" replaces it; the file dialog itself is not asked to confirm the chosen name.
    dialogs.Files = {Path("car.txt")};
    dialogs.Answers = {quillon::TMsgResult::Yes};
    EXPECT_TRUE(main().SaveTuneFile());
    EXPECT_FALSE(dialogs.FileRequests.back().OverwritePrompt);
    EXPECT_GT(QFileInfo(Path("car.JTN")).size(), 100);
    // The screen template: "layout" is written as "layout.SRN", which exists.
    QFile layout(Path("layout.SRN"));
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    layout.write("older layout");
    layout.close();
    dialogs.Messages.clear();
    dialogs.Files = {Path("layout")};
    dialogs.Answers = {quillon::TMsgResult::No};
    main().SaveasNewScreenTemplate1Click();
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                               .arg(QDir::toNativeSeparators(Path("layout.SRN")))});
    EXPECT_EQ(QFileInfo(Path("layout.SRN")).size(), 12);
}

TEST_F(MainFilesTest, ScreenTemplates)
{
    // "Save as New": the aux-output screen keeps its record; the name gets ".SRN".
    port().ConfigImage[700] = 0x42;
    dialogs.Files = {Path("layout.txt")};
    main().SaveasNewScreenTemplate1Click();
    EXPECT_TRUE(QFileInfo::exists(Path("layout.SRN")));
    EXPECT_EQ(dialogs.FileRequests.back().Folder, dm->BaseFolder());
    EXPECT_EQ(dialogs.FileRequests.back().DefaultExt, ".SRN");
    EXPECT_EQ(Calls("SavetoTemplate"),
              (QStringList{"TfrmDisplayGauges.SavetoTemplate", "TfrmIgnitionTune.SavetoTemplate",
                           "TfrmFuelTune.SavetoTemplate", "TfrmAuxilaries.SavetoTemplate", "TfrmSetup.SavetoTemplate",
                           "TfrmTempCal.SavetoTemplate"}));
    // "Save as Default": every screen.
    calls.clear();
    main().SaveasDefaultScreenTemplate1Click();
    EXPECT_TRUE(QFileInfo::exists(dm->DefaultTemplateFileName));
    EXPECT_EQ(Calls("SavetoTemplate").size(), 7);
    EXPECT_TRUE(Calls("SavetoTemplate").contains("TfrmAuxOutputs.SavetoTemplate"));

    // "Open Screen Template": the layouts come back; another extension does nothing.
    port().ConfigImage[700] = 0;
    calls.clear();
    dialogs.Files = {Path("layout.txt")};
    main().OpenScreenTemplate1Click();
    EXPECT_EQ(port().ConfigImage[700], 0);
    EXPECT_TRUE(calls.isEmpty());
    dialogs.Files = {Path("layout.SRN")};
    main().OpenScreenTemplate1Click();
    EXPECT_EQ(port().ConfigImage[700], 0x42);
    EXPECT_EQ(Calls("InitializeScreen"), LayoutRefresh);
    EXPECT_EQ(dialogs.FileRequests.back().Filter, "VYK Screen Template|*.SRN");

    // A broken template is refused and reported; the layouts stay.
    QFile bad(Path("bad.SRN"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("junk");
    bad.close();
    port().ConfigImage[700] = 0x43;
    dialogs.Messages.clear();
    dialogs.Files = {bad.fileName()};
    main().OpenScreenTemplate1Click();
    EXPECT_EQ(port().ConfigImage[700], 0x43);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Kind, quillon::TMsgKind::Error);
}
