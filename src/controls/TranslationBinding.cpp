/*
 * Wires each translation-table control's read and write events to the link's translation accessors
 * and gives each control the link. The lambdas hold plain pointers to the port and to the control,
 * so both must outlive the control's use of its events. A control's unsent mark comes from mapping
 * its channel and a byte range of its translation record to link locations, then asking the link's
 * ledger about each one. Switching a record on first checks the record, with its active byte set,
 * against the image gate. When that check reports breaches, the switch is refused and an error
 * dialog is shown.
 */
#include "TranslationBinding.h"

#include "DialogService.h"
#include "ImageGate.h"
#include "TranslationRecord.h"

#include "LogCheckBoxLogic.h"
#include "LogEditLogic.h"
#include "LogTranslationGridLogic.h"
#include "VykComPort.h"

namespace quillon::bound {

namespace {
namespace tr = quillon::translation;

// Whether a byte of Channel's record from Offset is in the link's ledger of unsent work.
bool RecordBytesUnsent(const TVykComPort &Port, int Channel, size_t Offset, size_t Bytes)
{
    // A channel outside the record range has no record, so nothing of it can be unsent.
    if (Channel < 0 || Channel >= int(tr::RecordCount)) return false;
    // Records lie end to end from tr::FirstLocation, so channel 2 at offset 5 maps to
    // FirstLocation + 2 * RecordSize + 5.
    const uint32_t first = tr::FirstLocation + uint32_t(tr::RecordSize) * uint32_t(Channel) + uint32_t(Offset);
    // Stops at the first unsent byte; a Bytes of 0 gives false.
    for (uint32_t i = 0; i < Bytes; ++i)
        if (Port.LocationUnsent(first + i, false, false)) return true;
    return false;
}
} // namespace

void BindTranslationGrid(TLogTranslationGridLogic &Grid, TVykComPort &Port)
{
    TVykComPort *p = &Port;
    Grid.SetECU_ComPort(p);
    TLogTranslationGridLogic *grid = &Grid;
    // The grid's channel is read at each call rather than at binding, so a grid moved to another
    // channel checks its new record.
    Grid.OnRecordUnsent = [p, grid](size_t Offset, size_t Bytes) {
        return RecordBytesUnsent(*p, grid->Channel(), Offset, Bytes);
    };
    Grid.OnReadDigitalFromECU = [p](uint8_t C, uint8_t R, uint8_t Index, uint16_t &V) { p->GetTranslationDigital(C, R, Index, V); };
    Grid.OnWriteDigitaltoECU = [p](uint8_t C, uint8_t R, uint8_t Index, uint16_t V, bool U) {
        p->SetTranslationDigital(C, R, Index, V, U);
    };
    Grid.OnReadAnalogueFromECU = [p](uint8_t C, uint8_t R, uint8_t Index, float &V) { p->GetTranslationAnalogue(C, R, Index, V); };
    Grid.OnWriteAnaloguetoECU = [p](uint8_t C, uint8_t R, uint8_t Index, float V, bool U) {
        p->SetTranslationAnalogue(C, R, Index, V, U);
    };
    Grid.OnReadColCountFromECU = [p](uint8_t Index, uint16_t &V) { p->GetTranslationColCount(Index, V); };
    Grid.OnWriteColCountToECU = [p](uint8_t Index, uint16_t V, bool U) { p->SetTranslationColCount(Index, V, U); };
}

void BindTranslationName(TLogEditLogic &Edit, TVykComPort &Port)
{
    TVykComPort *p = &Port;
    Edit.SetECU_ComPort(p);
    Edit.OnReadTextFromECU = [p](uint8_t Index, QString &V) { p->GetTranslationName(Index, V); };
    Edit.OnWriteTextToECU = [p](uint8_t Index, const QString &V, bool U) { p->SetTranslationName(Index, V, U); };
    TLogEditLogic *edit = &Edit;
    // The span checked is 1 + NameCapacity bytes from OffName, in the record of the edit's channel
    // at the time of the call.
    Edit.SetUnsentCheck([p, edit] { return RecordBytesUnsent(*p, edit->Channel(), tr::OffName, 1 + tr::NameCapacity); });
}

void BindTranslationUOM(TLogEditLogic &Edit, TVykComPort &Port)
{
    TVykComPort *p = &Port;
    Edit.SetECU_ComPort(p);
    Edit.OnReadTextFromECU = [p](uint8_t Index, QString &V) { p->GetTranslationUOM(Index, V); };
    Edit.OnWriteTextToECU = [p](uint8_t Index, const QString &V, bool U) { p->SetTranslationUOM(Index, V, U); };
    TLogEditLogic *edit = &Edit;
    Edit.SetUnsentCheck([p, edit] { return RecordBytesUnsent(*p, edit->Channel(), tr::OffUOM, 1 + tr::UOMCapacity); });
}

void BindTranslationActive(TLogCheckBoxLogic &Box, TVykComPort &Port)
{
    TVykComPort *p = &Port;
    Box.SetECU_ComPort(p);
    Box.OnReadFromECU = [p](uint8_t Index, bool &V) { p->GetTranslationActive(Index, V); };
    TLogCheckBoxLogic *box = &Box;
    // Only the record's single active byte decides this box's unsent mark.
    Box.SetUnsentCheck([p, box] { return RecordBytesUnsent(*p, int(box->ChannelNumber()), tr::OffActive, 1); });
    Box.OnWritetoECU = [p, box](uint8_t Index, bool V, bool U) {
        // A record is switched on only when it holds what an active record must (its
        // schema is the image gate's): otherwise the tune it is saved in would be
        // refused by Open Tune and Write To ECU. The box shows the record again.
        if (V && Index < quillon::translation::RecordCount) {
            // This is the record's start within TranslationData and has no FirstLocation, unlike
            // the ledger locations in RecordBytesUnsent.
            const size_t first = size_t(Index) * quillon::translation::RecordSize;
            auto trans = p->TranslationData;
            // The record is checked as it would be once switched on.
            trans[first + quillon::translation::OffActive] = 1;
            quillon::gate::TImageParts parts;
            // Only this one record goes to the gate, so breach offsets count from the record's
            // start and names read as the first record; the listed copy below shifts and renames
            // them.
            parts.Translations = std::span<const uint8_t>(trans).subspan(first, quillon::translation::RecordSize);
            parts.Model = p->ECUModel();
            if (const auto breaches = quillon::gate::CheckImage(parts); !breaches.empty()) {
                const QString title = QStringLiteral("The translation of input %1 cannot be switched on.").arg(int(Index) + 1);
                if (p->OnListBreaches) {
                    // The one list shows the record's values at their place in the
                    // translation records, named by the input.
                    std::vector<quillon::gate::TBreach> listed = breaches;
                    for (quillon::gate::TBreach &b : listed) {
                        // For Index 2, a breach at record offset 4 becomes 4 + 2 * RecordSize
                        // within the translation records.
                        b.Offset += first;
                        // For Index 2, "Translation 1 " becomes "Translation 3 ", because the
                        // checked record was judged as if it were the first.
                        b.Name.replace(QStringLiteral("Translation 1 "), QStringLiteral("Translation %1 ").arg(int(Index) + 1));
                    }
                    quillon::Dialogs().Error(title + QLatin1Char('\n') + p->OnListBreaches(title, listed));
                } else {
                    QString list = quillon::gate::BreachList(breaches);
                    // With no list handler, the record number is dropped from the names, since the
                    // title already names the input.
                    list.replace(QStringLiteral("Translation 1 "), QString());
                    quillon::Dialogs().Error(title + QLatin1Char('\n') + list);
                }
                // The switch was refused, so the box takes its state from the link again.
                box->ReadFromECU();
                return;
            }
        }
        // Reached when switching off, for an Index past the records, and for a record the gate
        // passed.
        p->SetTranslationActive(Index, V, U);
    };
}

} // namespace quillon::bound
