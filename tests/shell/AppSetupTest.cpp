// The Application Setup dialog: every key it shows and stores, its defaults, the
// masked password, the default help file, the ECU's new address against the
// simulator, and the interactive help it feeds.

#include "ShellWindowsFixture.h"
#include "HelpHook.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>

#include "FrmAppSetup.h"
#include "HelpHook.h"
#include "IniFile.h"
#include "VisualStyles.h"

using namespace shelltest;
using quillon::TIniFile;

namespace {

void WriteFile(const QString &path, const char *text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QString SelectedStyle(const TfrmAppSetup &d)
{
    const QListWidgetItem *i = d.ListBox1->currentItem();
    return i && i->isSelected() ? i->text() : QString();
}

} // namespace

// The help window as the dialog reaches it: by name, through its invokable methods.
// Stands in for the help window the screens reach through the help hook.
class TRecordingHelp : public quillon::help::THelpTarget
{
public:
    TRecordingHelp() { quillon::help::SetHelpTarget(this); }
    ~TRecordingHelp() override { quillon::help::ClearHelpTarget(this); }
    QStringList Texts;
    int Locks = 0;
    void SetText(const QString &Screen, const QString &Context) override { Texts << Screen + ":" + Context; }
    void LockHelp() override { ++Locks; }
};

class AppSetupTest : public ShellFixture
{
protected:
    QString Ini() const { return QDir(dir.path()).filePath("JOTXXX.INI"); }
    TfrmAppSetup &Dialog() { return *dm->Windows.As<TfrmAppSetup>("TfrmAppSetup"); }
    // Opened the way the user opens it.
    TfrmAppSetup &Open()
    {
        main().OperationalParameters1->trigger();
        return Dialog();
    }
};

TEST_F(AppSetupTest, ShowsAndStoresEveryKeyItEdits)
{
    WriteFile(Ini(), "[APPLICATION]\nLogStart=2000\nLogStop=1100\nMAPUnits=2\nMAPUnits2=1\nTemp=2\nPress=3\n"
                     "Speed=0\nAFR=6\nTunePassword=4321\nConnection=1\nStyle=Amakrits\nuselambda=3\n"
                     "[FILES]\nHELP=DEUTSCH.JHF\n");
    StartDM({{6, "127.0.0.1", "255.0.0.0", "lo-fake"}});
    main().show();
    TfrmAppSetup &d = Open();
    ASSERT_TRUE(d.isVisible());
    EXPECT_FALSE(d.isModal());
    EXPECT_EQ(d.windowTitle(), "Application Setup ");

    // What the file holds.
    EXPECT_EQ(d.RxSpinEdit1->value(), 2000);
    EXPECT_EQ(d.RxSpinEdit2->value(), 1100);
    EXPECT_EQ(d.MAPGroup->ItemIndex(), 2);
    EXPECT_EQ(d.MAP2Method->ItemIndex(), 1);
    EXPECT_EQ(d.TempGroup->ItemIndex(), 2);
    EXPECT_EQ(d.PressGroup->ItemIndex(), 3);
    EXPECT_EQ(d.SpeedGroup->ItemIndex(), 0);
    EXPECT_EQ(d.AFRGroup->ItemIndex(), 6);
    EXPECT_EQ(d.MaskEdit1->text(), "4321");
    EXPECT_EQ(d.RadioGroup1->ItemIndex(), 1);
    EXPECT_EQ(d.FilenameEdit1->text(), "DEUTSCH.JHF");
    EXPECT_EQ(SelectedStyle(d), "Amakrits");
    // What the link knows of the PC; the device address starts on the PC's network.
    EXPECT_EQ(d.Label1->text(), "127.0.0.1");
    EXPECT_EQ(d.Label10->text(), "255.0.0.0");
    EXPECT_EQ(d.Device_IP1->value(), 127);
    EXPECT_EQ(d.Device_IP2->value(), 0);
    EXPECT_EQ(d.Device_IP3->value(), 80);
    EXPECT_EQ(d.Device_IP4->value(), 2);
    // The password never shows.
    EXPECT_EQ(d.MaskEdit1->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(d.MaskEdit1->displayText().contains("4321"));

    // Every control changed, then saved.
    d.RxSpinEdit1->setValue(2500);
    d.RxSpinEdit2->setValue(1200);
    d.MAPGroup->Button(1)->click();
    d.MAP2Method->Button(0)->click();
    d.TempGroup->Button(1)->click();
    d.PressGroup->Button(2)->click();
    d.SpeedGroup->Button(2)->click();
    d.AFRGroup->Button(3)->click();
    d.RadioGroup1->Button(0)->click();
    d.Device_IP3->setValue(81);
    d.Device_IP4->setValue(7);
    d.MaskEdit1->setText("2468");
    d.ListBox1->setCurrentItem(d.ListBox1->findItems("Windows", Qt::MatchExactly).front());
    d.Button1->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{"Changes will take effect when you re-start the Corvane Application."});
    EXPECT_FALSE(d.isVisible());

    const TIniFile ini(Ini());
    const std::pair<const char *, const char *> stored[] = {
        {"LogStart", "2500"}, {"LogStop", "1200"}, {"MAPUnits", "1"},      {"MAPUnits2", "0"},
        {"Temp", "1"},        {"Press", "2"},      {"Speed", "2"},         {"AFR", "3"},
        {"ECU_IP", "81.7"},   {"PC_IP", "127.0.0.1"}, {"TunePassword", "2468"}, {"Connection", "0"},
        {"Style", "Windows"}, {"uselambda", "3"},
    };
    for (const auto &[key, value] : stored) EXPECT_EQ(ini.ReadString("APPLICATION", key, "?"), value) << key;
    EXPECT_EQ(ini.ReadString("FILES", "HELP", "?"), "DEUTSCH.JHF");
    // The running program keeps what it started with, but for the lock password,
    // which Lock ECU writes at once.
    EXPECT_EQ(dm->StartRPM, 2000);
    EXPECT_EQ(dm->Password, "2468");
    EXPECT_EQ(port().pressConversion(), 3);
}

TEST_F(AppSetupTest, DefaultsAndRefusedSaves)
{
    StartDM({});
    main().show();
    TfrmAppSetup &d = Open();
    EXPECT_EQ(d.RxSpinEdit1->value(), 1500);
    EXPECT_EQ(d.RxSpinEdit2->value(), 1300);
    for (TRadioGroup *g : {d.MAPGroup, d.MAP2Method, d.TempGroup, d.PressGroup, d.AFRGroup, d.RadioGroup1})
        EXPECT_EQ(g->ItemIndex(), 0) << g->objectName().toStdString();
    EXPECT_EQ(d.SpeedGroup->ItemIndex(), 1);
    EXPECT_EQ(d.MaskEdit1->text(), "9173");
    EXPECT_EQ(d.FilenameEdit1->text(), "AUS_HELP.JHF");
    // No style in the file: the one the program runs with.
    EXPECT_EQ(SelectedStyle(d), quillon::shell::CurrentStyleName());
    EXPECT_EQ(SelectedStyle(d), "Amethyst Kamri");
    EXPECT_FALSE(QFile::exists(Ini()));

    // A password of fewer than four digits is not stored, and the dialog stays.
    d.MaskEdit1->setText("12");
    EXPECT_FALSE(d.Button1Click());
    EXPECT_EQ(dialogs.Texts(), QStringList{"Password must be 4 numbers"});
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.PageControl1->currentIndex(), 5);
    EXPECT_FALSE(QFile::exists(Ini()));

    // Typed values survive while the dialog stays open; reopening reads the file again.
    d.MaskEdit1->setText("5555");
    d.RxSpinEdit1->setValue(3000);
    main().OperationalParameters1->trigger();
    EXPECT_EQ(d.RxSpinEdit1->value(), 3000);
    d.close();
    main().OperationalParameters1->trigger();
    EXPECT_EQ(d.RxSpinEdit1->value(), 1500);

    // A style the program does not have: none selected, and the key stays as it was.
    d.close();
    WriteFile(Ini(), "[APPLICATION]\nStyle=Nope\n");
    main().OperationalParameters1->trigger();
    EXPECT_EQ(SelectedStyle(d), "");
    dialogs.Messages.clear();
    EXPECT_TRUE(d.Button1Click());
    EXPECT_EQ(TIniFile(Ini()).ReadString("APPLICATION", "Style", "?"), "Nope");
    EXPECT_EQ(TIniFile(Ini()).ReadString("APPLICATION", "TunePassword", "?"), "9173");
}

TEST_F(AppSetupTest, DefaultHelpFileAndTheHelpItFeeds)
{
    StartDM({});
    auto help = std::make_unique<TRecordingHelp>();
    main().show();
    TfrmAppSetup &d = Open();
    d.FilenameEdit1->setText(QDir(dir.path()).filePath("Help/FRENCH.JHF"));
    d.Button5->click();
    EXPECT_EQ(TIniFile(Ini()).ReadString("FILES", "HELP", "?"), "FRENCH.JHF");
    EXPECT_EQ(dialogs.Texts(), QStringList{"You must restart the Quillon Tuning Software."});
    dialogs.Files = {QDir(dir.path()).filePath("ITALIANO.JHF")};
    d.FilenameButton->click();
    EXPECT_EQ(d.FilenameEdit1->text(), QDir(dir.path()).filePath("ITALIANO.JHF"));
    EXPECT_EQ(dialogs.FileRequests.back().Filter, "VYK Help Files|*.JHF");

    // The mouse over the pages' parts sets the help text; a right click locks it.
    auto over = [](QWidget *w) {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    };
    auto rightClick = [](QWidget *w) {
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::RightButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &up);
    };
    QWidget *ethernet = d.PageControl1->widget(0);
    QWidget *units = d.PageControl1->widget(1);
    over(ethernet->findChild<QWidget *>("Panel1"));
    over(ethernet->findChild<QWidget *>("DeviceBox"));
    over(units);
    over(units->findChild<QWidget *>("Panel2"));
    over(d.PageControl1->widget(3));
    over(d.PageControl1->widget(6)); // no help there
    EXPECT_EQ(help->Texts.join('|'), "APPSETUP:Ethernet Settings|APPSETUP:Ethernet Settings|"
                                     "APPSETUP:Units of Meassure|APPSETUP:Units Of Measure|"
                                     "APPSETUP:Set Help Language");
    rightClick(ethernet);
    rightClick(d.PageControl1->widget(3));
    rightClick(d.PageControl1->widget(4));
    EXPECT_EQ(help->Locks, 2);
}

TEST_F(AppSetupTest, ApplyAddressToEcu)
{
    MakeSim("127.18.1.2");
    StartDM({{6, "127.0.0.1", "255.0.0.0", "lo-fake"}});
    // The address write goes to the simulator, never to a broadcast address.
    quillon::LinkConfig c = port().LinkConfig();
    c.BroadcastTarget = sim->Address();
    port().SetLinkConfig(c);
    main().show();
    TfrmAppSetup &d = Open();
    const auto stored = [this] {
        return sim->ReadBytes(quillon::ecusim::Space::OnChip, quillon::ecusim::kCalBlockAddress + 6, 8);
    };
    const auto before = stored();
    // Every address the user types is confirmed before it is sent.
    dialogs.DefaultAnswer = quillon::TMsgResult::Yes;

    // Any field at 0: nothing is sent.
    sim->ClearLog();
    d.Device_IP1->setValue(127);
    d.Device_IP2->setValue(18);
    d.Device_IP3->setValue(1);
    d.Device_IP4->setValue(0);
    d.Button3->click();
    EXPECT_TRUE(sim->RequestLog().empty());
    EXPECT_EQ(stored(), before);

    d.Device_IP4->setValue(9);
    d.Button3->click();
    EXPECT_EQ(stored(), (std::vector<uint8_t>{127, 18, 1, 9, 255, 0, 0, 0}));
    EXPECT_EQ(port().DestIPAddress(), "127.18.1.9");
    EXPECT_FALSE(port().UnitAttached());
    EXPECT_TRUE(port().AutoConnect());
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Buttons, quillon::TMsgButtons::YesNo);
    EXPECT_TRUE(dialogs.Texts()[0].contains("127.18.1.9"));

    // The network's broadcast address: refused with a message, nothing sent (the
    // mask is 255.0.0.0; the PC's own address, 127.0.0.1, has a 0 field here, so the
    // rules' table below covers it).
    const int refused[][4] = {{127, 255, 255, 255}};
    for (const auto &a : refused) {
        sim->ClearLog();
        dialogs.Messages.clear();
        d.Device_IP1->setValue(a[0]);
        d.Device_IP2->setValue(a[1]);
        d.Device_IP3->setValue(a[2]);
        d.Device_IP4->setValue(a[3]);
        d.Button3->click();
        EXPECT_EQ(dialogs.Messages.size(), 1u) << a[1];
        EXPECT_TRUE(sim->RequestLog().empty()) << a[1];
        EXPECT_EQ(port().DestIPAddress(), "127.18.1.9");
    }

    // An ECU that does not answer the write: reported.
    quillon::ecusim::Faults silent;
    silent.Silent = true;
    sim->SetFaults(silent);
    dialogs.Messages.clear();
    d.Device_IP1->setValue(127);
    d.Device_IP2->setValue(18);
    d.Device_IP3->setValue(1);
    d.Device_IP4->setValue(7);
    d.Button3->click();
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(dialogs.Messages[1].Kind, quillon::TMsgKind::Error);
    EXPECT_TRUE(dialogs.Texts()[1].contains("127.18.1.7"));
}

// With an ECU on line the dialog shows that ECU's address, so "Apply Address to
// ECU" sends nothing until the user types another one and confirms it.
TEST_F(AppSetupTest, ShowsTheConnectedEcusAddressAndAppliesOnlyAChangedConfirmedOne)
{
    MakeSim("127.18.1.2");
    StartDM({{6, "127.0.0.1", "255.0.0.0", "lo-fake"}});
    quillon::LinkConfig c = port().LinkConfig();
    c.BroadcastTarget = sim->Address();
    port().SetLinkConfig(c);
    CountConnections();
    StreamIdle();
    dialogs.Answers.push_back(quillon::TMsgResult::No); // the read question
    ASSERT_TRUE(Connect());
    main().show();
    TfrmAppSetup &d = Open();
    const QSpinBox *fields[] = {d.Device_IP1, d.Device_IP2, d.Device_IP3, d.Device_IP4};
    const int shown[] = {127, 18, 1, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fields[i]->value(), shown[i]) << i;

    // Unchanged: nothing is sent, the user is told to type the new address.
    const auto writes = [this] {
        int n = 0;
        for (uint8_t k = 5; k <= 8; ++k) n += sim->CountRequests(k);
        return n;
    };
    sim->ClearLog();
    dialogs.Messages.clear();
    d.Button3->click();
    EXPECT_EQ(writes(), 0);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Buttons, quillon::TMsgButtons::Ok);
    EXPECT_TRUE(port().UnitAttached());

    // Changed but not confirmed: nothing is sent, the ECU stays where it is.
    d.Device_IP4->setValue(9);
    dialogs.Messages.clear();
    dialogs.Answers.push_back(quillon::TMsgResult::No);
    d.Button3->click();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Buttons, quillon::TMsgButtons::YesNo);
    EXPECT_TRUE(dialogs.Texts()[0].contains("127.18.1.9"));
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(port().UnitAttached());
    EXPECT_EQ(port().DestIPAddress(), "127.18.1.2");
}

TEST(EcuAddressRules, BroadcastNetworkAndThePCsOwnAreRefused)
{
    const auto ip = [](const char *s) { return TVykComPort::StrToIPv4(QString::fromLatin1(s)).HostOrder(); };
    struct Case { const char *address, *mask; bool refused; };
    const Case cases[] = {
        {"192.168.1.255", "255.255.255.0", true},   // broadcast
        {"192.168.1.0", "255.255.255.0", true},     // the network
        {"192.168.1.50", "255.255.255.0", true},    // the PC's own
        {"192.168.1.51", "255.255.255.0", false},
        {"192.168.1.0", "255.255.254.0", false},    // inside a /23
        {"192.168.1.255", "255.255.254.0", true},   // the /23's broadcast
        {"192.168.1.255", "0.0.0.0", true},         // no mask: a class-C network
        {"10.255.255.255", "255.0.0.0", true},
        {"255.255.255.255", "255.255.255.0", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!TfrmAppSetup::RefusedEcuAddress(ip(c.address), ip(c.mask), ip("192.168.1.50")).isEmpty(), c.refused)
            << c.address << "/" << c.mask;
}

TEST_F(AppSetupTest, ASavedPasswordIsTheOneLockEcuWrites)
{
    StartDM({});
    main().show();
    TfrmAppSetup &d = Open();
    d.MaskEdit1->setText("4321");
    ASSERT_TRUE(d.Button1Click());
    EXPECT_EQ(dm->Password, "4321");
}

#include "AppSetupTest.moc"
