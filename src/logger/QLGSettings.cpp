/*
 * Holds one copy of the logger's settings block and moves it between three places: two card
 * sectors through the SD-card component, the logger's memory through the port in 64-byte blocks,
 * and single fields through a table of accessors. The card image differs from the memory image
 * only in the byte order of the fields listed in ForEachSwappedWord, which SwapWords reverses in
 * both directions. Getters answer from the block once a whole block has been read
 * (AlreadyReadBlock1); until then, sent fields are fetched from the port. Loading or creating a
 * table also rebuilds the channel name, unit and resolution lists in the translation component.
 */
#include "QLGSettings.h"

#include "ChannelTables.h"
#include "QLGComPort.h"
#include "SDCard.h"
#include "Translations.h"

#include <algorithm>

using namespace quillon;

namespace {

using Sector = std::array<uint8_t, CardLayout::SectorSize>;
using Field = TQLGAccessor::Field;

// Each helper sets exactly one of the three pointers, so Store and ValueOf can tell the field's
// width by which pointer is non-null.
Field ByteField(uint8_t &b) { return Field{&b, nullptr, nullptr}; }
Field WordField(uint16_t &w) { return Field{nullptr, &w, nullptr}; }
Field SignedField(int16_t &w) { return Field{nullptr, nullptr, &w}; }

// Half-open range check: In(4, 4) is false and In(3, 4) is true, so count is the table length.
bool In(int v, int count) { return v >= 0 && v < count; }

// The byte, word or signed word an accessor reaches, as the 16-bit value it carries.
uint16_t ValueOf(const Field &f)
{
    // Checked in the order byte, word, signed word; an empty Field would reach the last line, so
    // callers test the Field before calling this.
    if (f.Byte) return *f.Byte;
    if (f.Word) return *f.Word;
    return uint16_t(*f.SignedWord);
}

// Stores a value into a field; a byte field takes the low byte.
void Store(const Field &f, uint16_t v)
{
    // Example: 0x1234 stored into a byte field leaves 0x34, and 0xFFFF stored into a signed word
    // reads back as -1.
    if (f.Byte) *f.Byte = uint8_t(v);
    else if (f.Word) *f.Word = v;
    else *f.SignedWord = int16_t(v);
}

// These macros expand to lambdas that capture nothing, which is what lets them convert to the
// plain function pointer Reach; the bounds match the tables: 5 LED groups of 8 elements, 4 PWM
// functions, 6 digital inputs.
#define QLG_SETTING(field) \
    [](TQLGMemBlock1 &b, int, int) { return Field(ByteField(b.Settings.field)); }
#define QLG_SETTING_WORD(field) \
    [](TQLGMemBlock1 &b, int, int) { return Field(WordField(b.Settings.field)); }
#define QLG_LED_ELEMENT(member) \
    [](TQLGMemBlock1 &b, int g, int e) { \
        return In(g, 5) && In(e, 8) ? Field(ByteField(b.LEDFunctions.LEDSettings[size_t(g)].member[size_t(e)])) : Field{}; \
    }
#define QLG_PWM_BYTE(member) \
    [](TQLGMemBlock1 &b, int g, int) { return In(g, 4) ? Field(ByteField(b.PWMFunctions[size_t(g)].member)) : Field{}; }
#define QLG_PWM_WORD(member) \
    [](TQLGMemBlock1 &b, int g, int) { return In(g, 4) ? Field(WordField(b.PWMFunctions[size_t(g)].member)) : Field{}; }
#define QLG_INPUT_BYTE(member) \
    [](TQLGMemBlock1 &b, int g, int) { return In(g, 6) ? Field(ByteField(b.DIGFunctions.member[size_t(g)])) : Field{}; }
#define QLG_INPUT_WORD(member) \
    [](TQLGMemBlock1 &b, int g, int) { return In(g, 6) ? Field(WordField(b.DIGFunctions.member[size_t(g)])) : Field{}; }

// One row per accessor pair, searched linearly by FindAccessor, which returns the first row whose
// set or get name matches. Location is an offset from BaseAddress and Kind is passed to the port's
// WriteMem and ReadMem; rows with Sent false are never sent and report ImageOnlyLocation.
const std::vector<TQLGAccessor> kAccessors = {
    {"LogHertz", "LogHertz", 32, "ON8", true, QLG_SETTING(LogHertz)},
    {"TimerStartCh", "TimerStartCh", 36, "ON8", true, QLG_SETTING(TimerStartCh)},
    {"TimerResetCh", "TimerResetCh", 37, "ON8", true, QLG_SETTING(TimerResetCh)},
    {"LogStartMethod", "LogStartMethod", 39, "ON8", true, QLG_SETTING(LogStartMethod)},
    {"TimerResetVal", "TimerResetVal", 43, "ON8", true, QLG_SETTING_WORD(TimerResetVal)},
    {"TimerStartVal", "TimerStartVal", 46, "ON8", true, QLG_SETTING_WORD(TimerStartVal)},
    {"StartValue", "StartValue", 49, "ON16", true, QLG_SETTING_WORD(StartValue)},
    {"StopValue", "StopValue", 49, "ON16", true, QLG_SETTING_WORD(StopValue)},
    {"StartChan", "StartChan", 50, "ON8", true, QLG_SETTING(StartChan)},
    {"StartTrigger", "StartTrigger", 51, "ON8", true, QLG_SETTING(StartTrigger)},
    {"ScreenDelay", "ScreenDelay", 56, "ON8", true, QLG_SETTING(ScreenDelay)},
    {"TimerResolution", "TimerResolution", 56, "ON8", true, QLG_SETTING(TimerResolution)},
    {"TimerStartMode", "TimerStartMode", 57, "ON8", true, QLG_SETTING(TimerStartMode)},
    {"TimerResetMode", "TimerResetMode", 58, "ON8", true, QLG_SETTING(TimerResetMode)},
    {"StartDelay", "StartDelay", 59, "ON8", true, QLG_SETTING(StartDelay)},
    {"GPSActive", "GPSActive", 62, "ON8", true, QLG_SETTING(GPS)},
    {"MinLapTime", "MinLapTime", TQLGSettings::MinLapTimeLocation, "ON8", true, QLG_SETTING_WORD(MinTime)},
    {"LEDActivationVal", "LEDActivationVal", 58, "ON8", true,
     [](TQLGMemBlock1 &b, int g, int) {
         // A group outside 0 to 4 yields an empty Field, which SetField and GetField turn into
         // WriteError or ReadError.
         return In(g, 5) ? Field(SignedField(b.LEDFunctions.ActivationVal[size_t(g)])) : Field{};
     }},
    {"LEDAction", "LEDAction", 58, "ON8", true, QLG_LED_ELEMENT(LEDRow1)},
    {"LEDAux", "LEDAux", 58, "ON8", true, QLG_LED_ELEMENT(LEDRow3)},
    {"LEDActivationCh", "LEDActivationCh", 0, "", false,
     [](TQLGMemBlock1 &b, int, int) { return Field(ByteField(b.LEDFunctions.ActivationCh)); }},
    {"LEDActivationComp", "LEDActivationComp", 0, "", false,
     [](TQLGMemBlock1 &b, int, int) { return Field(ByteField(b.LEDFunctions.ActivationComp)); }},
    {"TriggChannel", "TriggChannel", 0, "", false, QLG_LED_ELEMENT(TriggerChannel)},
    {"TriggValue", "TriggValue", 0, "", false,
     [](TQLGMemBlock1 &b, int g, int e) {
         // Needs two indices, unlike the PWM and input rows, which ignore the element argument.
         return In(g, 5) && In(e, 8) ? Field(SignedField(b.LEDFunctions.LEDSettings[size_t(g)].TriggerValue[size_t(e)]))
                                     : Field{};
     }},
    {"ActivationTrigg", "ActivationTrigg", 0, "", false, QLG_LED_ELEMENT(LEDRow2)},
    {"PWMChaseChannel", "PWMChaseChannel", 0, "", false, QLG_PWM_BYTE(ChaseChannel)},
    {"PWMLookUpChannel", "PWMLookupChannel", 0, "", false, QLG_PWM_BYTE(LookupChannel)},
    {"PWMOpMode", "PWMOpMode", 0, "", false, QLG_PWM_BYTE(OperatingMode)},
    {"PWMMonitorChannel", "PWMMonitorChannel", 0, "", false, QLG_PWM_BYTE(MonitorChannel)},
    {"PWMVGain", "PWMVGain", 0, "", false, QLG_PWM_BYTE(Gain2)},
    {"PWMSetPoint", "PWMSetPoint", 0, "", false, QLG_PWM_WORD(SetPoint)},
    {"PWMFrequency1", "PWMFrequency1", 0, "", false, QLG_PWM_WORD(Frequency)},
    {"PWMFrequency3", "PWMFrequency3", 0, "", false, QLG_PWM_WORD(Frequency)},
    {"PWMPGain", "PWMPGain", 0, "", false, QLG_PWM_BYTE(Gain)},
    {"PWMPeriod", "PWMPeriod", 0, "", false, QLG_PWM_BYTE(Gain)},
    {"PWMAction1", "PWMAction1", 0, "", false, QLG_PWM_BYTE(Setting10)},
    {"PWMAction2", "PWMAction2", 0, "", false, QLG_PWM_BYTE(Setting10)},
    {"PWMAction3", "PWMAction3", 0, "", false, QLG_PWM_BYTE(Setting10)},
    {"PWMAction4", "PWMAction4", 0, "", false, QLG_PWM_BYTE(Setting10)},
    {"DIGInputMode", "DIGInputMode", 0, "", false, QLG_INPUT_BYTE(InputMode)},
    {"DIGPulseCount", "DIGPulseCount", 0, "", false, QLG_INPUT_BYTE(PulseCount)},
    {"DIGParam1", "DIGParam1", 0, "", false, QLG_INPUT_WORD(Param1)},
    {"DIGParam2", "DIGParam2", 0, "", false, QLG_INPUT_WORD(Param2)},
};

#undef QLG_SETTING
#undef QLG_SETTING_WORD
#undef QLG_LED_ELEMENT
#undef QLG_PWM_BYTE
#undef QLG_PWM_WORD
#undef QLG_INPUT_BYTE
#undef QLG_INPUT_WORD

// The 16-bit fields the card stores big-endian.
template <class F>
void ForEachSwappedWord(TQLGMemBlock1 &b, F &&f)
{
    // Swapping is its own inverse, so the same list serves both directions: card to memory order
    // and back.
    TQLGV3Settings &s = b.Settings;
    for (uint16_t *w : {&s.StopValue, &s.StartValue, &s.MinTime, &s.TimerResetVal, &s.TimerStartVal}) f(*w);
    // f takes a uint16_t reference, so each signed word goes through an unsigned copy and is
    // written back, which keeps its bit pattern.
    auto signedWord = [&f](int16_t &w) {
        uint16_t u = uint16_t(w);
        f(u);
        w = int16_t(u);
    };
    // Every element of each listed array is visited, so an array added to the block stays
    // little-endian on the card unless it is listed here.
    for (int16_t &w : b.LEDFunctions.ActivationVal) signedWord(w);
    for (TLEDGroupSettings &led : b.LEDFunctions.LEDSettings)
        for (int16_t &w : led.TriggerValue) signedWord(w);
    for (TPWMFunction &p : b.PWMFunctions) {
        f(p.Frequency);
        for (int16_t &w : p.Table1) signedWord(w);
        for (int16_t &w : p.Table2) signedWord(w);
    }
    for (uint16_t &w : b.DIGFunctions.Param1) f(w);
    for (uint16_t &w : b.DIGFunctions.Param2) f(w);
}

void SwapWords(TQLGMemBlock1 &b)
{
    // Example: TimerStartVal 10000 is 0x2710; swapped it is 0x1027, which written little-endian
    // puts 0x27 then 0x10 on the card, the big-endian order.
    ForEachSwappedWord(b, [](uint16_t &w) { w = uint16_t((w >> 8) | (w << 8)); });
}

// Maps the ECU model to the CAN baud-rate setting: models 0 to 3 give 0, 4 to 8 give 8, 9 and 10
// give 2, and 11 and above give 8.
uint8_t CanBaudRateFor(uint8_t ecumodel)
{
    if (ecumodel < 4) return 0;
    if (ecumodel <= 8) return 8;
    if (ecumodel <= 10) return 2;
    return 8;
}

} // namespace

TQLGSettings::TQLGSettings(QObject *parent) : QObject(parent) {}

// ---------------------------------------------------------------- properties

void TQLGSettings::SetModel(TDashModels Value)
{
    // Both copies are set because DashModel() reads from the block while Feature and the ECU
    // getters read from Settings.
    Settings.Dashmodel = Value;
    QLGMemBlock1.Settings.Dashmodel = Value;
}

void TQLGSettings::SetECUModel(uint8_t Value)
{
    // Keeps the block's ecumodel in step, since InitChannelNames picks the ECU channel table from
    // the block, not from Settings.
    Settings.ecumodel = Value;
    QLGMemBlock1.Settings.ecumodel = Value;
}

// ---------------------------------------------------------------- images

void TQLGSettings::EndianSettings() { SwapWords(QLGMemBlock1); }

std::array<uint8_t, TQLGSettings::ImageSize> TQLGSettings::CardImage() const
{
    // Works on a copy, so the held block stays in memory order while the image gets the card
    // order.
    TQLGMemBlock1 card = QLGMemBlock1;
    SwapWords(card);
    std::array<uint8_t, ImageSize> image{};
    card.Write(image, ByteOrder::Little);
    // The last byte lies past the block and is filled from Sector2Tail, so a card round trip keeps
    // it unchanged.
    image[ImageSize - 1] = Sector2Tail;
    return image;
}

void TQLGSettings::SetFromCardImage(const std::array<uint8_t, ImageSize> &Image)
{
    // Only the block's Size bytes are parsed; the remaining byte goes to Sector2Tail below. The
    // swap then returns the swapped fields to plain numbers.
    QLGMemBlock1 = TQLGMemBlock1::Read(CBytes(Image).first(TQLGMemBlock1::Size), ByteOrder::Little);
    SwapWords(QLGMemBlock1);
    Sector2Tail = Image[ImageSize - 1];
}

std::array<uint8_t, TQLGSettings::ImageSize> TQLGSettings::MemoryImage() const
{
    std::array<uint8_t, ImageSize> image{};
    // Same layout as the card image but without SwapWords, since the logger's memory holds every
    // field little-endian.
    QLGMemBlock1.Write(image, ByteOrder::Little);
    image[ImageSize - 1] = Sector2Tail;
    return image;
}

void TQLGSettings::SetFromMemoryImage(const std::array<uint8_t, ImageSize> &Image)
{
    // No swap here, matching MemoryImage, so SetFromMemoryImage(MemoryImage()) leaves the block
    // unchanged.
    QLGMemBlock1 = TQLGMemBlock1::Read(CBytes(Image).first(TQLGMemBlock1::Size), ByteOrder::Little);
    Sector2Tail = Image[ImageSize - 1];
}

// Resets every field to its value-initialised state and leaves Sector2Tail, AlreadyReadBlock1 and
// the flags as they were.
void TQLGSettings::ClearOnChipMem()
{
    // The 1,023 bytes of the block; the carried byte is not part of it.
    QLGMemBlock1 = TQLGMemBlock1{};
}

// ---------------------------------------------------------------- the card

bool TQLGSettings::CardOpen() const { return FSDCard && FSDCard->FCardOpen && FSDCard->Drive; }

bool TQLGSettings::WriteCardSectors()
{
    // Without an open card nothing is written and false is returned, which also keeps the FSDCard
    // dereference below from running on null.
    if (!CardOpen()) return false;
    const auto image = CardImage();
    bool ok = true;
    // Each pass sends one SectorSize slice of the image: slice i goes to sector SettingsSector +
    // i.
    for (uint32_t i = 0; i < SettingsSectors; ++i) {
        const CBytes sector = CBytes(image).subspan(i * CardLayout::SectorSize, CardLayout::SectorSize);
        // A non-zero result from the card write counts as a failure; the loop goes on, so one
        // failed sector does not stop the other from being written.
        if (FSDCard->WriteSDCardSectors(0, CardLayout::SettingsSector + i, sector)) ok = false;
    }
    return ok;
}

// Sets every field to its default, then writes the block to the card; the write's result is
// ignored and the table is marked active either way.
void TQLGSettings::CreateSettingsTable(uint8_t ECUModel, uint8_t DashModel)
{
    TQLGMemBlock1 &b = QLGMemBlock1;
    TQLGV3Settings &s = b.Settings;
    s.StopValue = 0;
    s.TimerMode = 0;
    s.ChannelCount = QLGChannelSlots;
    s.TimerStartCh = 0;
    s.Beacons = 0;
    s.LogStartMethod = 0;
    s.Dashmodel = DashModel;
    s.TimerResetVal = 0;
    s.ecumodel = ECUModel;
    // StartValue and TimerStartVal both default to 10000, and both are among the swapped words.
    s.TimerStartVal = 10000;
    s.LogHertz = 1;
    s.StartValue = 10000;
    s.StartChan = 0;
    s.StartTrigger = 0;
    s.LapTimer = 0;
    s.MinTime = 0;
    s.ScreenDelay = 8;
    s.TimerResolution = 0;
    s.TimerResetMode = 0;
    s.StartDelay = 1;
    s.GPS = 1;
    // Example: ECU model 9 gives a baud-rate setting of 2, and model 3 gives 0.
    s.CanBaudRate = CanBaudRateFor(ECUModel);
    s.CanStandard = 0;
    s.CanTransmit = 0;
    s.CanID.fill(0);
    s.LEDCompareValue.fill(0);

    TDataDictionaryV3 &d = b.DataDict;
    d.NumberOfChannels = QLGChannelSlots;
    d.LogsPerSector = 0;
    d.LogCount = 0;
    d.DashCount = 0;
    // Every display and log slot starts as EmptySlot with LogCount 0, so ChannelExists finds no
    // real channel until slots are filled.
    d.DispayChannels.fill(TDataDictionaryV3::EmptySlot);
    d.LogChannels.fill(TDataDictionaryV3::EmptySlot);

    for (TPWMFunction &p : b.PWMFunctions) {
        p.ChaseChannel = 0;
        p.LookupChannel = 0;
        p.OperatingMode = 0;
        p.Frequency = 0;
        p.MonitorChannel = 255;
        p.Gain = 5;
        p.Gain2 = 5;
        p.Setting8 = 5;
        p.Setting9 = 11;
        p.Setting10 = 0;
        p.Table1.fill(0);
        p.Table2.fill(0);
    }
    TDIGFunctions &in = b.DIGFunctions;
    in.InputMode.fill(0);
    in.PulseCount.fill(1);
    in.OutputAction.fill(0);
    in.Param1.fill(0);
    in.Param2.fill(0);
    TLEDs &led = b.LEDFunctions;
    led.ActivationCh = 0;
    led.ActivationComp = 0;
    led.Active.fill(0);
    led.ActivationVal.fill(0);
    led.LEDSettings.fill(TLEDGroupSettings{});

    // BeforeSaveTable runs before the write so a handler can still change the block that goes to
    // the card.
    if (BeforeSaveTable) BeforeSaveTable();
    WriteCardSectors();
    // InitChannelNames comes first because ECUInitialise counts the names it builds.
    InitChannelNames();
    ECUInitialise();
    FActive = true;
    ChangedValue = false;
}

// Without the card, only the channel lists are rebuilt and the block counts as read; with the
// card, a partial read leaves AlreadyReadBlock1 as it was.
void TQLGSettings::LoadSettingsTable(bool FromSDCard)
{
    if (!FromSDCard) {
        InitChannelNames();
        ECUInitialise();
        FActive = true;
        AlreadyReadBlock1 = true;
        ChangedValue = false;
        if (OnloadTable) OnloadTable();
        return;
    }
    // An unopened card returns at once, with no flags changed and no OnloadTable call.
    if (!CardOpen()) return;
    Sector header{};
    // A zero result means the header sector was read; only then is SDHeader replaced.
    if (!FSDCard->ReadSDCardSectors(0, 0, header)) SDHeader = TMasterHeader::Read(header);
    // A sector that cannot be read leaves its half of the block as it was.
    auto image = CardImage();
    // The image starts as the current block in card order, so any sector that fails keeps its old
    // bytes when the image is parsed back.
    bool whole = true;
    for (uint32_t i = 0; i < SettingsSectors; ++i) {
        Sector s{};
        if (FSDCard->ReadSDCardSectors(0, CardLayout::SettingsSector + i, s)) {
            whole = false;
            continue;
        }
        std::copy(s.begin(), s.end(), image.begin() + ptrdiff_t(i * CardLayout::SectorSize));
    }
    SetFromCardImage(image);
    InitChannelNames();
    FActive = true;
    // ReadError reports the partial read, and the card path does not call ECUInitialise, unlike
    // the memory path.
    ReadError = !whole;
    // Getters answer from the block only once it has really been read.
    if (whole) AlreadyReadBlock1 = true;
    if (OnloadTable) OnloadTable();
}

bool TQLGSettings::SaveSettingsTable()
{
    // An inactive table returns false before BeforeSaveTable runs, so the handler is not called.
    if (!FActive) return false;
    if (BeforeSaveTable) BeforeSaveTable();
    // The device reloads what the header flags: only a block written whole is flagged.
    return WriteCardSectors() && FSDCard->SaveHeaderChecked(false, false, true, true);
}

// ---------------------------------------------------------------- the logger

void TQLGSettings::GetOnChipMem()
{
    // Blocks that fail to read keep their current bytes, because the image starts as the current
    // block.
    auto image = MemoryImage();
    // Without a port, whole is false from the start and the loop does not run, so the block is
    // reparsed unchanged and ReadError is set.
    bool whole = FPort != nullptr;
    for (int k = 0; k < TransferBlocks && FPort; ++k) {
        // Block k covers logger addresses BaseAddress + 64k onward; for k = 3 that is offset 192,
        // copied to image bytes 192 onward.
        if (FPort->ReadOnBlock(FBaseAddress + uint32_t(64 * k), 2, QStringLiteral("LOCAL")))
            std::copy(FPort->QLGTransferBuffer.begin(), FPort->QLGTransferBuffer.end(), image.begin() + 64 * k);
        else
            whole = false;
    }
    SetFromMemoryImage(image);
    ReadError = !whole;
    if (whole) AlreadyReadBlock1 = true;
    if (OnloadTable) OnloadTable();
}

void TQLGSettings::SetOnChipMem()
{
    // ChangedValue is set before any checks, so it is true even when nothing reaches the logger.
    ChangedValue = true;
    if (!FPort) {
        ReadError = true;
        return;
    }
    const auto image = MemoryImage();
    // Writing stops at the first failed block, leaving later blocks on the logger as they were;
    // ReadError carries the outcome.
    for (int k = 0; k < TransferBlocks; ++k) {
        std::copy_n(image.begin() + 64 * k, 64, FPort->QLGTransferBuffer.begin());
        ReadError = !FPort->WriteOnBlock(FBaseAddress + uint32_t(64 * k), 2, QStringLiteral("LOCAL"));
        if (ReadError) break;
    }
}

// ---------------------------------------------------------------- channels

void TQLGSettings::InitChannelNames()
{
    // Without a translation component, no names are built and QLGChannelNameCount keeps its old
    // value.
    if (!FTranslation) return;
    TTranslations &t = *FTranslation;
    t.ChannelNames.clear();
    t.ChannelUOM.clear();
    int k = 0;
    // k runs across all three tables, so resolutions are numbered in one sequence and entries past
    // ChannelResCount get a name and unit but no resolution.
    auto add = [&](std::span<const std::string_view> table) {
        for (std::string_view entry : table) {
            const TChannelEntry e = SplitChannelEntry(entry);
            t.ChannelNames << QString::fromLatin1(e.Name.data(), qsizetype(e.Name.size()));
            t.ChannelUOM << QString::fromLatin1(e.Unit.data(), qsizetype(e.Unit.size()));
            if (k < TTranslations::ChannelResCount) t.ChannelRes[size_t(k)] = uint16_t(e.Count);
            ++k;
        }
    };
    // The order of the three tables fixes each channel's index: logger channels first, then the
    // ECU's, then GPS.
    add(QLGChannelList);
    add(ECUChannelTable(QLGMemBlock1.Settings.ecumodel));
    add(GPSChannelList);
    QLGChannelNameCount = int(t.ChannelNames.size());
}

void TQLGSettings::ECUInitialise()
{
    // The gauge channel list is the ECU link's own; the logger leaves it alone.
    if (!FSDCard || !FTranslation || FTranslation->ChannelNames.isEmpty()) return;
    QLGChannelNameCount = int(FTranslation->ChannelNames.size());
    // ChannelCount is one byte, so a count above 255 is clamped: 300 names store 255.
    QLGMemBlock1.Settings.ChannelCount = uint8_t(std::min<qsizetype>(FTranslation->ChannelNames.size(), 255));
}

void TQLGSettings::SetChannels(uint8_t Model, uint8_t Feature, uint8_t ECUMake, uint8_t ECUModel, uint8_t ECUFeature)
{
    Settings.Dashmodel = TDashModels(Model);
    Settings.Dashfeature = Feature;
    Settings.ecumake = ECUMake;
    Settings.ecumodel = ECUModel;
    Settings.ecufeature = ECUFeature;
    // Only the model and ECU model have block fields; feature, make and ECU feature live only in
    // Settings. The names are not rebuilt here.
    QLGMemBlock1.Settings.Dashmodel = Model;
    QLGMemBlock1.Settings.ecumodel = ECUModel;
    ECUInitialise();
}

bool TQLGSettings::ChannelExists(uint8_t Channel) const
{
    const auto &logged = QLGMemBlock1.DataDict.LogChannels;
    // A linear search of the log slot array; a channel present in more than one slot still counts
    // once.
    return std::find(logged.begin(), logged.end(), Channel) != logged.end();
}

bool TQLGSettings::DisplayExists(uint8_t Channel) const
{
    const auto &logged = QLGMemBlock1.DataDict.DispayChannels;
    return std::find(logged.begin(), logged.end(), Channel) != logged.end();
}

void TQLGSettings::RemoveChannel(uint8_t Channel)
{
    TDataDictionaryV3 &d = QLGMemBlock1.DataDict;
    for (uint8_t &slot : d.LogChannels) {
        // Every matching slot is cleared, and each one lowers LogCount, which stops at zero rather
        // than wrapping.
        if (slot != Channel) continue;
        slot = TDataDictionaryV3::EmptySlot;
        if (d.LogCount > 0) --d.LogCount;
    }
}

// ---------------------------------------------------------------- PWM tables

void TQLGSettings::SetPWMTable(uint8_t Channel, uint8_t C, uint8_t R, uint16_t Value, bool &Error)
{
    (void)Error;
    WriteError = false;
    // Only four PWM functions, 11 columns and two rows exist; anything else sets WriteError and
    // returns without calling OnAfterWriteToMem.
    if (Channel >= 4 || C >= 11 || R > 1) {
        // Nothing to store: the cell lies outside the tables.
        WriteError = true;
        return;
    }
    TPWMFunction &p = QLGMemBlock1.PWMFunctions[Channel];
    (R == 0 ? p.Table1 : p.Table2)[C] = int16_t(Value);
    // Example: R = 1 and C = 3 give BaseAddress + 319 + 6 = BaseAddress + 325; row 0 starts at
    // offset 297.
    const uint32_t location = FBaseAddress + (R == 0 ? 297u : 319u) + 2u * C;
    // The block is updated even without a port; WriteError then stays false, and only a failed
    // port write sets it.
    if (FPort) {
        uint32_t v = Value;
        WriteError = !FPort->WriteMem(location, 2, QStringLiteral("ON16"), v);
    }
    if (OnAfterWriteToMem) OnAfterWriteToMem(location, Value, !WriteError);
}

void TQLGSettings::GetPWMTable(uint8_t Channel, uint8_t C, uint8_t R, uint16_t &DataValue, bool Error)
{
    (void)Error;
    // Out-of-range cells answer 0 with ReadError set and skip OnAfterReadFromMem.
    if (Channel >= 4 || C >= 11 || R > 1) {
        DataValue = 0;
        ReadError = true;
        return;
    }
    int16_t &cell = (R == 0 ? QLGMemBlock1.PWMFunctions[Channel].Table1 : QLGMemBlock1.PWMFunctions[Channel].Table2)[C];
    const uint32_t location = FBaseAddress + (R == 0 ? 297u : 319u) + 2u * C;
    // Once the whole block has been read, the cell is answered from memory with no port traffic.
    if (AlreadyReadBlock1) {
        ReadError = false;
    } else if (FPort) {
        uint32_t v = 0;
        ReadError = !FPort->ReadMem(location, 2, QStringLiteral("ON16"), v);
        // A successful read also updates the block, so later reads see the logger's value.
        if (!ReadError) cell = int16_t(v);
    } else {
        ReadError = true;
    }
    DataValue = uint16_t(cell);
    if (OnAfterReadFromMem) OnAfterReadFromMem(location, DataValue, !ReadError);
}

// ---------------------------------------------------------------- field accessors

const std::vector<TQLGAccessor> &TQLGSettings::Accessors() { return kAccessors; }

// Matches either name, so the getter stem PWMLookupChannel and the setter stem PWMLookUpChannel
// find the same row.
const TQLGAccessor *TQLGSettings::FindAccessor(const QString &Stem)
{
    for (const TQLGAccessor &a : kAccessors)
        if (Stem == QLatin1String(a.SetName) || Stem == QLatin1String(a.GetName)) return &a;
    return nullptr;
}

void TQLGSettings::SetField(const TQLGAccessor &A, uint16_t Value, int TranslationGroup, int GroupElement)
{
    // Image-only fields report ImageOnlyLocation, so callbacks for them all carry the same
    // address.
    const uint32_t location = FBaseAddress + (A.Sent ? A.Location : ImageOnlyLocation);
    const Field f = A.Reach(QLGMemBlock1, TranslationGroup, GroupElement);
    WriteError = false;
    // An index outside the field's table still calls OnAfterWriteToMem, with a false outcome,
    // before returning.
    if (!f) {
        WriteError = true;
        if (OnAfterWriteToMem) OnAfterWriteToMem(location, Value, false);
        return;
    }
    ChangedValue = true;
    // The value goes into the block before it is sent, so a failed send leaves the block changed
    // with WriteError set.
    Store(f, Value);
    if (A.Sent && FPort) {
        uint32_t v = Value;
        WriteError = !FPort->WriteMem(location, 2, QLatin1String(A.Kind), v);
    }
    if (OnAfterWriteToMem) OnAfterWriteToMem(location, Value, !WriteError);
}

void TQLGSettings::GetField(const TQLGAccessor &A, uint16_t &DataValue, int TranslationGroup, int GroupElement)
{
    // Computed like SetField so that read and write callbacks report the same address for the same
    // field.
    const uint32_t location = FBaseAddress + (A.Sent ? A.Location : ImageOnlyLocation);
    const Field f = A.Reach(QLGMemBlock1, TranslationGroup, GroupElement);
    if (!f) {
        DataValue = 0;
        ReadError = true;
    } else if (AlreadyReadBlock1 || !A.Sent) {
        // An image-only field is answered from the block whether or not it was read.
        DataValue = ValueOf(f);
        ReadError = false;
    } else if (FPort) {
        uint32_t v = 0;
        ReadError = !FPort->ReadMem(location, 2, QLatin1String(A.Kind), v);
        // A failed read keeps the field as it was.
        if (!ReadError) Store(f, uint16_t(v));
        // DataValue comes from the field after the read attempt, so a failure answers the last
        // value held.
        DataValue = ValueOf(f);
    } else {
        // Without a port and without a read block, the held value is still answered, with
        // ReadError set.
        DataValue = ValueOf(f);
        ReadError = true;
    }
    if (OnAfterReadFromMem) OnAfterReadFromMem(location, DataValue, !ReadError);
}

#define QLG_DEFINE_ACCESSOR(SetStem, GetStem) \
    void TQLGSettings::Set##SetStem(uint16_t Value, bool, int TranslationGroup, int GroupElement) \
    { \
        SetField(*FindAccessor(QStringLiteral(#SetStem)), Value, TranslationGroup, GroupElement); \
    } \
    void TQLGSettings::Get##GetStem(uint16_t &DataValue, bool, int TranslationGroup, int GroupElement) \
    { \
        GetField(*FindAccessor(QStringLiteral(#SetStem)), DataValue, TranslationGroup, GroupElement); \
    }
// Expands to one setter and one getter per row of the accessor list; both look up the row by the
// setter stem, and every setter stem in that list has a matching row in the table.
QLG_SETTINGS_ACCESSORS(QLG_DEFINE_ACCESSOR)
#undef QLG_DEFINE_ACCESSOR

#include "moc_QLGSettings.cpp"
