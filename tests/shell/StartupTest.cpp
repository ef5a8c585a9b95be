// Start-up as the program does it: the data module's create sequence on a private
// folder with the PC's adapters described by hand, the windows in their creation
// order, the host settings (address-cache flush, help-editing word).

#include "ShellWindowsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include "HostSettings.h"
#include "SettingsSchema.h"
#include "IniFile.h"

using namespace shelltest;

namespace {

void WriteSettings(const QString &file, const QString &text)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

} // namespace

using StartupTest = ShellFixture;

TEST_F(StartupTest, FoldersSettingsAndTheLinkOnLoopback)
{
    MakeSim("127.0.3.2");
    WriteSettings(QDir(dir.path()).filePath("JOTXXX.INI"),
                  "[APPLICATION]\nLogStart=2000\nTemp=1\nPress=2\nAFR=1\nConnection=0\nPC_SNM=255.255.255.0\n"
                  "CON_NAME=Track Laptop\n");
    StartDM();
    const QDir base(dir.path());
    for (const char *f : {"PELLAM Tunes", "VYK Logs", "Calibration Files", "VYK Logs/Quillon Data Logs"})
        EXPECT_TRUE(QFileInfo(base.filePath(QString::fromLatin1(f))).isDir()) << f;
    EXPECT_EQ(dm->StartRPM, 2000);
    EXPECT_EQ(dm->StopRPM, 1300);
    EXPECT_EQ(port().TempConversion(), 1);
    EXPECT_EQ(port().pressConversion(), 2);
    EXPECT_EQ(port().AFRConversion(), 1);
    EXPECT_EQ(port().NetConnectionName, "Track Laptop");
    // The adapter's own mask replaces the settings' one once the link opens on it.
    EXPECT_EQ(port().SubNet(), "255.0.0.0");
    EXPECT_FALSE(dm->manager);
    EXPECT_TRUE(dm->StartupWarnings.isEmpty());

    // Model 161 until an ECU says otherwise; the features cleared without an event.
    EXPECT_EQ(port().ECUModel(), 161);
    EXPECT_EQ(port().VersionBlockImage[0], 161);
    EXPECT_EQ(port().VersionBlockImage[1], 0);
    EXPECT_EQ(port().ECUFeatures.FeatureByte1, 0);
    // No screen heard of a model at start-up: none existed when it was set.
    EXPECT_TRUE(Calls("InitializeForm").isEmpty());

    // The link opened on the Ethernet adapter, searching, everything on loopback.
    EXPECT_TRUE(port().ComPortOpen());
    EXPECT_TRUE(port().AutoConnect());
    EXPECT_EQ(port().IPAddress(), "127.0.0.1");
    EXPECT_EQ(port().DestIPAddress(), "127.0.3.2");
    EXPECT_TRUE(port().ApdComPort()->LocalAddress().isLoopback());
    EXPECT_NE(port().StreamLocalPort(), 0);
    // The first search reaches the simulator and nothing else.
    CountConnections();
    ASSERT_TRUE(Connect());
    for (const auto &e : sim->RequestLog()) EXPECT_TRUE(e.Req.Sender.isLoopback());
    EXPECT_EQ(dm->CurrentIPAddr, port().CurrentECUIP.Value());
}

TEST_F(StartupTest, TheLinkOpensOnlyOnAnEthernetAdapterWithAnAddress)
{
    struct Case { const char *what; std::vector<quillon::AdapterInfo> adapters; bool open; };
    const Case cases[] = {
        {"no adapter", {}, false},
        {"only wireless", {{71, "127.0.0.1", "255.0.0.0", "wl"}}, false},
        {"Ethernet without an address", {{6, "0.0.0.0", "0.0.0.0", "eth"}, {71, "127.0.0.1", "255.0.0.0", "wl"}}, false},
        {"Ethernet after wireless", {{71, "127.0.0.5", "255.0.0.0", "wl"}, {6, "127.0.0.1", "255.0.0.0", "eth"}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dm.reset();
        StartDM(c.adapters);
        EXPECT_EQ(port().ComPortOpen(), c.open);
        // Automatic reconnection is on either way.
        EXPECT_TRUE(port().AutoConnect());
    }
    // Off line at start, the user's "On Line" opens the link.
    dm.reset();
    StartDM({{71, "127.0.0.1", "255.0.0.0", "wl"}});
    ASSERT_FALSE(port().ComPortOpen());
    main().OnLine1->setChecked(true);
    main().OnLine1Click();
    EXPECT_TRUE(port().ComPortOpen());
}

TEST_F(StartupTest, WindowsAreCreatedInTheirOrderAndGoBeforeTheDataModule)
{
    StartDM();
    const QStringList names = dm->Windows.Names();
    // The registered ones, in the fixed creation order.
    EXPECT_EQ(names, (QStringList{"TfrmMain", "TfrmSetup", "TfrmAppSetup", "TfrmAbout", "Tfrmwarning",
                                  "TfrmIgnitionTune", "TfrmFuelTune", "TfrmDisplayGauges", "TfrmTempCal",
                                  "TfrmHelp", "TfrmHelpContext", "TfrmLockECU", "TfrmComWarn", "TfrmAuxOutputs", "TfrmAuxilaries",
                                  "TfrmShortcuts"}));
    // The main window writes the link's status; once the windows are gone the link
    // writes nowhere.
    EXPECT_NE(port().StatusLabel, nullptr);
    dm->Windows.DestroyAll();
    EXPECT_EQ(port().StatusLabel, nullptr);
    EXPECT_EQ(port().ECUIPLabel, nullptr);
    EXPECT_EQ(MainFormOf(*dm), nullptr);
}

TEST_F(StartupTest, ACorruptDefaultTemplateIsReportedAndLeavesAnEmptyOne)
{
    QFile f(QDir(dir.path()).filePath("DEFAULTS.SRN"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, '\x5a'));
    f.close();
    StartDM();
    ASSERT_EQ(dm->StartupWarnings.size(), 1);
    EXPECT_TRUE(dm->StartupWarnings[0].contains("DEFAULTS.SRN"));
    EXPECT_TRUE(dm->StartupWarnings[0].contains("empty screen template"));
    for (uint8_t b : port().ConfigImage) ASSERT_EQ(b, 0);
    // No screen is shown at the first showing: every layout record reads as not shown.
    main().show();
    EXPECT_EQ(main().FrontScreen, nullptr);
    for (const auto &[name, form] : ScreenNames()) EXPECT_FALSE(screen(name).isVisible()) << name;
}

TEST(HostSettings, HelpEditingWordFromTheFirstWordOnly)
{
    struct Case { QStringList args; QString word; bool editing; };
    const Case cases[] = {
        {{"Ziva"}, "Ziva", true},
        {{"ziva"}, "Ziva", false},
        {{"ZIVA"}, "Ziva", false},
        {{"tune.jtn", "Ziva"}, "Ziva", false},
        {{}, "Ziva", false},
        {{"Edit"}, "Edit", true},
        {{"Ziva"}, "Edit", false},
        {{""}, "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quillon::shell::HelpEditingRequested(c.args, c.word), c.editing) << c.args.join(' ').toStdString();
}

TEST_F(StartupTest, TheHelpEditingWordIsASettingAndNoFileNamesAProgramToRun)
{
    const auto defaults = quillon::shell::THostSettings::Read(QDir(dir.path()).filePath("missing.ini"));
    EXPECT_EQ(defaults.HelpEditWord, "Ziva");

    StartDM({}, {"Ziva"});
    EXPECT_TRUE(dm->manager);
    dm.reset();

    // A program named in the settings file (as a flush of the address cache once
    // was) is never run: start-up ends with nothing started.
    const QString marker = QDir(dir.path()).filePath("flushed");
    {
        quillon::TIniFile ini(QDir(dir.path()).filePath("JOTXXX.INI"));
        ini.WriteString("HOST", "AddressCacheFlush", QStringLiteral("touch \"%1\"").arg(marker));
        ini.WriteString("HOST", "HelpEditWord", "Edit");
        ASSERT_TRUE(ini.UpdateFile());
    }
    StartDM({}, {"Ziva"});
    EXPECT_FALSE(dm->manager);
    EXPECT_TRUE(dm->StartupWarnings.isEmpty()) << dm->StartupWarnings.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker));
    dm.reset();
    StartDM({}, {"Edit"});
    EXPECT_TRUE(dm->manager);
    EXPECT_FALSE(QFileInfo::exists(marker));

    // Only with a host does the link open and search.
    TDMVyk1 quiet(nullptr, dir.path());
    EXPECT_FALSE(quiet.manager);
    EXPECT_FALSE(quiet.ComPort1->ComPortOpen());
    EXPECT_FALSE(quiet.ComPort1->AutoConnect());
}

namespace startup_settings {

// Where each key read at start-up lands in the running program.
struct Destination
{
    const char *Key;
    std::function<QString(TDMVyk1 &)> Read;
};

const std::vector<Destination> &Destinations()
{
    static const std::vector<Destination> d = {
        {"LogStart", [](TDMVyk1 &m) { return QString::number(m.StartRPM); }},
        {"LogStop", [](TDMVyk1 &m) { return QString::number(m.StopRPM); }},
        {"TunePassword", [](TDMVyk1 &m) { return m.Password; }},
        {"IP_Permanent", [](TDMVyk1 &m) { return QString::number(m.StartSettings.IP_Permanent ? 1 : 0); }},
        {"Temp", [](TDMVyk1 &m) { return QString::number(m.ComPort1->TempConversion()); }},
        {"Press", [](TDMVyk1 &m) { return QString::number(m.ComPort1->pressConversion()); }},
        {"Speed", [](TDMVyk1 &m) { return QString::number(m.ComPort1->SpeedConversion()); }},
        {"AFR", [](TDMVyk1 &m) { return QString::number(m.ComPort1->AFRConversion()); }},
        {"Connection", [](TDMVyk1 &m) { return QString::number(m.ComPort1->ConnectionMethod()); }},
        {"MAPUnits", [](TDMVyk1 &m) { return QString::number(m.MAPUnits); }},
        {"MAPUnits2", [](TDMVyk1 &m) { return QString::number(m.MAPUnits2); }},
        {"Style", [](TDMVyk1 &m) { return m.StyleName; }},
        {"PC_SNM", [](TDMVyk1 &m) { return m.ComPort1->SubNet(); }},
        {"CON_NAME", [](TDMVyk1 &m) { return m.ComPort1->NetConnectionName; }},
        {"HELP", [](TDMVyk1 &m) { return m.SettingsHelpFile; }},
    };
    return d;
}

// A value that breaks the key's rule, made from the rule.
QString Breaking(const quillon::shell::TSettingKey &k)
{
    using quillon::shell::TSettingKind;
    switch (k.Kind) {
    case TSettingKind::Integer: return QString::number(qint64(k.High) + 1);
    case TSettingKind::Boolean: return QStringLiteral("on");
    case TSettingKind::Digits: return QString(k.High + 1, QLatin1Char('4'));
    case TSettingKind::Text: return QString(k.High + 1, QLatin1Char('s'));
    case TSettingKind::FileName: return QStringLiteral("../") + QString(k.Low, QLatin1Char('h'));
    case TSettingKind::Mask: return QStringLiteral("255.0.255.0");
    }
    return {};
}

} // namespace startup_settings

TEST_F(StartupTest, ABadSettingStartsTheProgramOnItsDefaultWithOneWarning)
{
    using namespace startup_settings;
    const QString ini = QDir(dir.path()).filePath("JOTXXX.INI");
    // Every key read at start-up has a destination here.
    for (const quillon::shell::TSettingKey &k : quillon::shell::SettingsSchema()) {
        if (QLatin1String(k.Section) != QLatin1String("APPLICATION") && QLatin1String(k.Section) != QLatin1String("FILES"))
            continue;
        if (QLatin1String(k.Name) == QLatin1String("uselambda")) continue; // read by the auto-tune window
        const auto d = std::find_if(Destinations().begin(), Destinations().end(),
                                    [&](const Destination &x) { return QLatin1String(x.Key) == QLatin1String(k.Name); });
        ASSERT_NE(d, Destinations().end()) << k.Name;

        SCOPED_TRACE(k.Name);
        const QString value = Breaking(k);
        WriteSettings(ini, QStringLiteral("[%1]\n%2=%3\n").arg(QLatin1String(k.Section), QLatin1String(k.Name), value));
        // No adapter: the link stays closed, so the settings' mask is the link's.
        StartDM({});
        EXPECT_EQ(d->Read(*dm), k.Kind == quillon::shell::TSettingKind::Boolean
                                    ? QString::number(QString::fromLatin1(k.Default).toInt())
                                    : QString::fromLatin1(k.Default));
        ASSERT_EQ(dm->StartupWarnings.size(), 1);
        EXPECT_TRUE(dm->StartupWarnings[0].contains(ini));
        EXPECT_TRUE(dm->StartupWarnings[0].contains(QLatin1String(k.Name) + QLatin1Char('=') + value.left(40)))
            << dm->StartupWarnings[0].toStdString();
        EXPECT_NE(MainFormOf(*dm), nullptr); // start-up went on to make the windows
        dm.reset();
    }
}

TEST_F(StartupTest, TheUnitsTheLinkConvertsWithComeOnlyFromTheirLists)
{
    // Every unit out of its list gives the default unit: air/fuel values convert
    // and back (not all to 0), temperatures are converted under the " C" label.
    const QString ini = QDir(dir.path()).filePath("JOTXXX.INI");
    const auto *afr = quillon::shell::FindSettingKey("APPLICATION", "AFR");
    const auto *temp = quillon::shell::FindSettingKey("APPLICATION", "Temp");
    ASSERT_TRUE(afr && temp);
    WriteSettings(ini, QStringLiteral("[APPLICATION]\nAFR=%1\nTemp=%2\n").arg(afr->High + 1).arg(temp->Low - 1));
    StartDM({});
    TDMVyk1 reference(nullptr, QDir(dir.path()).filePath("none"));
    const TVykComPort &ref = *reference.ComPort1;
    for (const uint16_t raw : {uint16_t(100), uint16_t(147), uint16_t(2000)}) {
        EXPECT_EQ(port().Convert_To_AFR(raw), ref.Convert_To_AFR(raw)) << raw;
        EXPECT_GT(port().Convert_To_AFR(raw), 0) << raw;
        EXPECT_EQ(port().Convert_From_AFR(port().Convert_To_AFR(raw)), ref.Convert_From_AFR(ref.Convert_To_AFR(raw)))
            << raw;
        EXPECT_EQ(port().Convert_To_Temperature(raw), ref.Convert_To_Temperature(raw)) << raw;
    }
    EXPECT_EQ(port().TempUOM, ref.TempUOM);
    ASSERT_EQ(dm->StartupWarnings.size(), 1);
    EXPECT_TRUE(dm->StartupWarnings[0].contains(QStringLiteral("AFR=%1").arg(afr->High + 1)));
    EXPECT_TRUE(dm->StartupWarnings[0].contains(QStringLiteral("Temp=%1").arg(temp->Low - 1)));
}

TEST(ProgramOptions, TheLinkIsInjectableFromTheCommandLine)
{
    using quillon::shell::ParseProgramOptions;
    auto o = ParseProgramOptions({"quillon", "--data-folder", "/tmp/q", "--ecu-address", "127.0.0.2", "--ecu-port",
                                  "31000", "--bind", "127.0.0.1", "--command-port", "0", "--stream-port", "41000",
                                  "--adapter", "127.0.0.1/255.0.0.0", "--loopback-only", "Ziva"});
    EXPECT_TRUE(o.Error.isEmpty()) << o.Error.toStdString();
    EXPECT_EQ(o.DataFolder, "/tmp/q");
    EXPECT_EQ(o.EcuAddress, "127.0.0.2");
    EXPECT_EQ(o.EcuPort, quint16(31000));
    EXPECT_EQ(o.CommandPort, quint16(0));
    EXPECT_EQ(o.StreamPort, quint16(41000));
    EXPECT_TRUE(o.LoopbackOnly);
    EXPECT_EQ(o.Arguments, QStringList{"Ziva"});
    // Without options the program is as at the track.
    o = ParseProgramOptions({"quillon"});
    EXPECT_TRUE(o.Error.isEmpty());
    EXPECT_FALSE(o.EcuPort);
    EXPECT_FALSE(o.LoopbackOnly);
    // Bad values are refused with a reason.
    for (const QStringList &bad : {QStringList{"quillon", "--ecu-port", "70000"}, QStringList{"quillon", "--ecu-address", "ecu"},
                                   QStringList{"quillon", "--adapter", "127.0.0.1"}, QStringList{"quillon", "--nonsense"}})
        EXPECT_FALSE(ParseProgramOptions(bad).Error.isEmpty()) << bad.join(' ').toStdString();
}

// "scripts/run --help" lists the script's options and every option of the program at
// once, installing and building nothing, whether the program is built or not (built,
// the program lists its own). The script runs from a copy whose setup and build steps
// only leave a mark that they ran.
TEST(RunScript, HelpListsTheOptionsWithoutInstallingOrBuilding)
{
    QStringList options;
    const QString help = quillon::shell::ParseProgramOptions({"quillon", "--help"}).Help;
    for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("--[a-z-]+")).globalMatch(help))
        if (!options.contains(m.captured())) options << m.captured();
    ASSERT_GE(options.size(), 9) << help.toStdString();
    const struct
    {
        const char *What;
        bool Built;
    } cases[] = {{"before the first build", false}, {"with the program built", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir tree;
        ASSERT_TRUE(tree.isValid());
        const QDir root(tree.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("scripts")));
        const QString run = root.filePath(QStringLiteral("scripts/run"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_SOURCE_DIR "/../scripts/run"), run));
        const auto stub = [](const QString &Path, const QString &Body) {
            QFile f(Path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(("#!/bin/sh\n" + Body + "\n").toUtf8());
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        };
        const QString ran = root.filePath(QStringLiteral("ran"));
        for (const char *step : {"setup", "build"})
            stub(root.filePath(QStringLiteral("scripts/%1").arg(QLatin1String(step))),
                 QStringLiteral("echo %1 >> '%2'; exit 1").arg(QLatin1String(step), ran));
        // Built, the program answers --help with the parser's own text.
        if (c.Built) {
            ASSERT_TRUE(root.mkpath(QStringLiteral("build/src/shell")));
            QFile text(root.filePath(QStringLiteral("help.txt")));
            ASSERT_TRUE(text.open(QIODevice::WriteOnly));
            text.write(help.toUtf8());
            text.close();
            stub(root.filePath(QStringLiteral("build/src/shell/quillon")),
                 QStringLiteral("[ \"$1\" = --help ] && exec cat '%1'; exit 1").arg(text.fileName()));
        }
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QUILLON_BUILD_DIR"));
        script.setProcessEnvironment(env);
        script.start(QStringLiteral("bash"), {run, QStringLiteral("--help")});
        ASSERT_TRUE(script.waitForFinished(60000));
        const QString out = QString::fromUtf8(script.readAllStandardOutput());
        EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        EXPECT_FALSE(QFileInfo::exists(ran)) << "installed or built";
        EXPECT_TRUE(out.contains("--demo")) << out.toStdString();
        for (const QString &o : options) EXPECT_TRUE(out.contains(o + QLatin1Char(' '))) << o.toStdString();
    }
}

