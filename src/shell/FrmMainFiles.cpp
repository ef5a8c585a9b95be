// The main window's file commands: tunes, base maps and screen templates.

#include "FrmMain.h"

#include <QDir>
#include <QFileInfo>

#include "DMVyk1.h"

using namespace quillon::shell;

namespace {

const QString TuneFilter = QStringLiteral("Quillon Files|*.JTN");

// The six ECU screens in the order a newly opened tune refreshes them.
const char *const TuneRefreshOrder[] = {nav::SetupScreen,     nav::IgnitionScreen,   nav::FuelScreen,
                                        nav::AuxInputsScreen, nav::AuxOutputsScreen, nav::CalibrationScreen};

bool HasExtension(const QString &FileName, const char *Ext)
{
    return QFileInfo(FileName).suffix().toUpper() == QLatin1String(Ext);
}

} // namespace

QString TfrmMain::TuneFileName(const QString &Chosen) { return nav::WithExtension(Chosen, QStringLiteral("JTN")); }

void TfrmMain::OpenTuneFile(bool ReadConfig, bool TuneOnly) { OpenTune(ReadConfig, TuneOnly, false); }

void TfrmMain::OpenBaseMapFile() { OpenTune(false, false, true); }

void TfrmMain::OpenTune(bool ReadConfig, bool TuneOnly, bool BaseMap)
{
    if (m_dm.RefuseWhileTransferring()) return;
    quillon::TFileDialogOptions o;
    o.Folder = BaseMap ? m_dm.BaseMapsFolder : m_dm.TunesFolder;
    o.Filter = TuneFilter;
    o.DefaultExt = QStringLiteral(".JTN");
    const std::optional<QString> chosen = m_dm.Dialogs().OpenFile(o);
    if (!chosen) return;
    // Another kind of file loads nothing and leaves the image as it is.
    if (!HasExtension(*chosen, "JTN")) return;
    // The dialog ran an event loop: a transfer may have started meanwhile.
    if (m_dm.RefuseWhileTransferring()) return;
    // What the ECU does not hold yet goes with the image the tune replaces.
    if (!m_dm.AcceptReplacingUnsentWork(BaseMap ? QStringLiteral("Open Base Map") : QStringLiteral("Open Tune"))) return;
    if (!m_dm.LoadTuneFile(*chosen)) {
        m_dm.Dialogs().Error(m_dm.LastFileError);
        return;
    }
    const auto taken = [&] {
        SaveDialogFolder = QFileInfo(*chosen).absolutePath();
        SaveDialogFileName = *chosen;
        setWindowTitle(QStringLiteral("Quillon Tuning System - ") + *chosen);
    };
    if (m_dm.DataTable->RecordCount() < 1) {
        taken();
        return;
    }

    const bool withSetup = m_dm.ReadTuneFromFile(ReadConfig, TuneOnly);
    // A refused tune changed nothing: the window still names the tune it shows.
    if (!m_dm.LastFileError.isEmpty()) {
        if (!m_dm.LastFileBreaches.empty())
            m_dm.TellBreaches(m_dm.LastFileError.section(QLatin1Char('\n'), 0, 0), m_dm.LastFileBreaches);
        m_dm.Dialogs().Error(m_dm.LastFileError);
        return;
    }
    taken();
    if (BaseMap && !withSetup) {
        if (!m_dm.LastFileNotice.isEmpty()) {
            TellFileBreaches();
            m_dm.Dialogs().Warning(m_dm.LastFileNotice);
        }
        m_dm.Dialogs().ShowMessage(QStringLiteral("You must use the VYK Quillon software for this file."));
        return;
    }
    for (const char *name : TuneRefreshOrder) {
        // A base map carries no aux-output settings of its own.
        if (BaseMap && QLatin1String(name) == QLatin1String(nav::AuxOutputsScreen)) continue;
        if (TScreenProtocol *s = m_dm.Windows.Screen(QString::fromLatin1(name))) s->ReadECUBuffer();
    }
    RefreshScreenLayouts();
    ShowScreenTemplate();

    TVykComPort &p = *m_dm.ComPort1;
    Label10->setText(nav::TuneDateText(p.OnChipBlock2Image));
    // Told once the screens show the tune, as a read of the ECU tells it.
    if (!m_dm.LastFileNotice.isEmpty()) {
        TellFileBreaches();
        m_dm.Dialogs().Warning(m_dm.LastFileNotice);
    }
    if (p.UnitAttached()) {
        const QString warning = nav::TuneVersionWarning(p.VersionBlockImage[1], p.VersionBlockTail[1]);
        if (!warning.isEmpty()) m_dm.Dialogs().ShowMessage(warning);
    }
}

void TfrmMain::TellFileBreaches()
{
    m_dm.TellBreaches(m_dm.LastFileNotice.section(QLatin1Char('\n'), 0, 0), m_dm.LastFileBreaches);
}

void TfrmMain::RefreshScreenLayouts()
{
    for (const char *name : {nav::IgnitionScreen, nav::FuelScreen, nav::GaugeScreen, nav::CalibrationScreen})
        if (TScreenProtocol *s = m_dm.Windows.Screen(QString::fromLatin1(name))) s->InitializeScreen();
}

bool TfrmMain::ConfirmOverwrite(const QString &FileName) const
{
    if (!QFileInfo::exists(FileName)) return true;
    return m_dm.Dialogs().YesNo(QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                    .arg(QDir::toNativeSeparators(FileName)));
}

bool TfrmMain::SaveTuneFile()
{
    // A tune saved while a transfer replaces the images would be neither tune.
    if (m_dm.RefuseWhileTransferring()) return false;
    quillon::TFileDialogOptions o;
    o.Folder = SaveDialogFolder.isEmpty() ? m_dm.TunesFolder : SaveDialogFolder;
    o.FileName = SaveDialogFileName;
    o.Filter = QStringLiteral("VYK Quillon ECU Files|*.JTN");
    o.DefaultExt = QStringLiteral(".JTN");
    // The question is asked below for the name written, which may carry an added extension.
    o.OverwritePrompt = false;
    const std::optional<QString> chosen = m_dm.Dialogs().SaveFile(o);
    if (!chosen) return false;
    const QString fileName = TuneFileName(*chosen);
    if (!ConfirmOverwrite(fileName) || m_dm.RefuseWhileTransferring()) return false;
    if (!m_dm.SaveTuneToFile(false, fileName)) {
        m_dm.Dialogs().Error(m_dm.LastFileError);
        return false;
    }
    Label10->setText(Label11->text());
    if (!m_dm.LastSaveCapped.isEmpty()) {
        // The image holds what was saved: the screens show it.
        for (const char *name : TuneRefreshOrder)
            if (TScreenProtocol *s = m_dm.Windows.Screen(QString::fromLatin1(name))) s->ReadECUBuffer();
        m_dm.Dialogs().Warning(QStringLiteral("The ECU's level caps its rev limits: these settings were saved, and are "
                                              "now held, as follows.\n") +
                               m_dm.LastSaveCapped.join(QLatin1Char('\n')));
    }
    return true;
}

// ---------------------------------------------------------------- screen templates

void TfrmMain::OpenScreenTemplate1Click()
{
    if (m_dm.RefuseWhileTransferring()) return;
    quillon::TFileDialogOptions o;
    o.Title = QStringLiteral("Screen Templates");
    o.Folder = m_dm.BaseFolder();
    o.Filter = QStringLiteral("VYK Screen Template|*.SRN");
    const std::optional<QString> chosen = m_dm.Dialogs().OpenFile(o);
    if (!chosen || !HasExtension(*chosen, "SRN") || m_dm.RefuseWhileTransferring()) return;
    if (QFileInfo::exists(*chosen)) {
        if (!m_dm.LoadTemplateFile(*chosen)) {
            m_dm.Dialogs().Error(m_dm.LastFileError);
            return;
        }
    } else if (!m_dm.TemplateData->Active()) {
        m_dm.TemplateData->Open();
    }
    m_dm.ReadConfigFromFile();
    RefreshScreenLayouts();
    ShowScreenTemplate();
}

void TfrmMain::SaveScreensToTemplate(bool WithAuxOutputs)
{
    for (const char *name : {nav::GaugeScreen, nav::IgnitionScreen, nav::FuelScreen, nav::AuxInputsScreen,
                             nav::AuxOutputsScreen, nav::SetupScreen, nav::CalibrationScreen}) {
        if (!WithAuxOutputs && QLatin1String(name) == QLatin1String(nav::AuxOutputsScreen)) continue;
        if (TScreenProtocol *s = m_dm.Windows.Screen(QString::fromLatin1(name))) s->SavetoTemplate();
    }
}

void TfrmMain::SaveasNewScreenTemplate1Click()
{
    quillon::TFileDialogOptions o;
    o.Folder = m_dm.BaseFolder();
    o.Filter = QStringLiteral("VYK Screen Tempates|*.SRN");
    o.DefaultExt = QStringLiteral(".SRN");
    o.OverwritePrompt = false;
    const std::optional<QString> chosen = m_dm.Dialogs().SaveFile(o);
    if (!chosen) return;
    const QString fileName = nav::WithExtension(*chosen, QStringLiteral("SRN"));
    if (!ConfirmOverwrite(fileName)) return;
    // The aux-output screen's layout record keeps what it holds.
    SaveScreensToTemplate(false);
    if (!m_dm.SaveTemplateToFile(fileName))
        m_dm.Dialogs().Error(m_dm.LastFileError);
}

void TfrmMain::SaveasDefaultScreenTemplate1Click()
{
    SaveScreensToTemplate(true);
    if (!m_dm.SaveTemplateToFile(m_dm.DefaultTemplateFileName)) m_dm.Dialogs().Error(m_dm.LastFileError);
}
