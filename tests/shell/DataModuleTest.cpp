/*
 * Tests of the data module's start state. A module built on a temporary base folder must name its
 * settings and template files and create its three folders under it, start with every flag and
 * counter off, and take default settings when no settings file exists. Settings found in a file at
 * construction replace those defaults key by key. Display formats are built from the shared format
 * settings, so they follow the decimal separator, and start-up takes that separator from the
 * default locale.
 */
#include "ShellTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "NumberFormat.h"

TEST_F(DataModuleTest, StartValuesFoldersAndFileNames)
{
    const QDir base(dir.path());
    EXPECT_EQ(dm->SettingsFileName, base.filePath("JOTXXX.INI"));
    EXPECT_EQ(dm->DefaultTemplateFileName, base.filePath("DEFAULTS.SRN"));
    EXPECT_EQ(dm->TunesFolder, base.filePath("PELLAM Tunes"));
    EXPECT_EQ(dm->CalibrationFolder, base.filePath("Calibration Files"));
    EXPECT_EQ(dm->LogsFolder, base.filePath("VYK Logs"));
    // Each folder is created at start, not merely named.
    for (const QString &f : {dm->TunesFolder, dm->CalibrationFolder, dm->LogsFolder})
        EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();

    EXPECT_NE(dm->ComPort1, nullptr);
    EXPECT_EQ(dm->ComPort1->parent(), dm.get());
    EXPECT_FALSE(dm->manager);
    EXPECT_FALSE(dm->LoggingActive);
    EXPECT_FALSE(dm->LogStarted);
    EXPECT_FALSE(dm->AnalyserShowing);
    EXPECT_FALSE(dm->GotGaugeData);
    EXPECT_FALSE(dm->InitialConnectionMade);
    EXPECT_FALSE(dm->FlexFuel);
    EXPECT_FALSE(dm->AutoTraceActive);
    EXPECT_EQ(dm->Activemap, 0u);
    EXPECT_EQ(dm->CurrentIPAddr, 0u);
    // No settings file: the defaults of every key.
    EXPECT_EQ(dm->StartRPM, 1500);
    EXPECT_EQ(dm->StopRPM, 1300);
    EXPECT_EQ(dm->Password, "9173");
    EXPECT_EQ(dm->StyleName, "Amethyst Kamri");
    EXPECT_EQ(dm->SettingsHelpFile, "AUS_HELP.JHF");
    EXPECT_EQ(dm->MAPUnits, 0);
    EXPECT_EQ(dm->MAPUnits2, 0);
}

// The file is written before a second module is built: settings are read only at construction, so
// the fixture's module never sees them.
TEST_F(DataModuleTest, SettingsAtStartComeFromTheFile)
{
    QFile f(dm->SettingsFileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Application]\nlogstart=2000\nMAPUnits=2\nMAPUnits2=1\nTunePassword=1234\nStyle=Windows\n"
            "[FILES]\nHELP=ITA_HELP.JHF\n");
    f.close();
    TDMVyk1 again(nullptr, dir.path());
    LoopbackLink(again);
    EXPECT_EQ(again.StartRPM, 2000);
    // The file has no key for it: a missing key keeps its default beside the keys that are read.
    EXPECT_EQ(again.StopRPM, 1300);
    EXPECT_EQ(again.MAPUnits, 2);
    EXPECT_EQ(again.MAPUnits2, 1);
    EXPECT_EQ(again.Password, "1234");
    EXPECT_EQ(again.StyleName, "Windows");
    EXPECT_EQ(again.SettingsHelpFile, "ITA_HELP.JHF");
}

TEST_F(DataModuleTest, DisplayFormatsCarryTheLocaleSeparator)
{
    EXPECT_EQ(dm->FmtOneDecimal, "##0.0");
    EXPECT_EQ(dm->FmtTwoDecimals, "##0.00");
    EXPECT_EQ(dm->FmtThreeDecimals, "##0.000");
    EXPECT_EQ(dm->FmtFixedTwo, "0.00");
    EXPECT_EQ(dm->FmtShortTwo, "#0.00");
    EXPECT_EQ(dm->FmtFourDecimals, "0.0000");
    EXPECT_EQ(dm->FmtWideTwo, "###0.00");
    EXPECT_EQ(dm->FmtWideOne, "###0.0");

    auto &settings = quillon::DefaultFormatSettings();
    // The settings are shared by every test, so they are restored at once; the formats built with
    // the comma keep it.
    const auto saved = settings;
    settings.DecimalSeparator = QLatin1Char(',');
    dm->BuildDisplayFormats();
    settings = saved;
    EXPECT_EQ(dm->FmtOneDecimal, "##0,0");
    EXPECT_EQ(dm->FmtFourDecimals, "0,0000");
    EXPECT_EQ(dm->FmtWideTwo, "###0,00");
}

TEST(DataModuleLocale, StartUpTakesTheLocaleDecimalSeparator)
{
    // The data module's start-up applies the user's locale once, so display formats,
    // datasets and settings all use its separator.
    QTemporaryDir dir;
    const auto saved = quillon::DefaultFormatSettings();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        TDMVyk1 dm(nullptr, dir.path());
        LoopbackLink(dm);
        EXPECT_EQ(dm.FmtOneDecimal, "##0,0");
        EXPECT_EQ(quillon::DefaultFormatSettings().DecimalSeparator, QLatin1Char(','));
        EXPECT_EQ(quillon::FloatToStr(2.5), "2,5");
    }
    QLocale::setDefault(QLocale::c());
    quillon::DefaultFormatSettings() = saved;
}

TEST(DataModuleFolders, DefaultBaseIsAWritableFolder)
{
    // A static function, so no module and no fixture are needed.
    const QString base = TDMVyk1::DefaultBaseFolder();
    ASSERT_FALSE(base.isEmpty());
    EXPECT_TRUE(QFileInfo(base).isDir());
    EXPECT_TRUE(QFileInfo(base).isWritable());
}
