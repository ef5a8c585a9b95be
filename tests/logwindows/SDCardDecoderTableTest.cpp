// Every channel a card log holds, for each device type: a record with a different
// raw value in each of its bytes (and each digital input set on its own record)
// goes through the decoder into the extracted table, and every field of the table
// is checked against where the logger puts that channel and how it is scaled.
#include <gtest/gtest.h>

#include <set>

#include "ByteCodec.h"
#include "LogTables.h"
#include "MemTable.h"
#include "SDCard.h"
#include "SDCardLayout.h"
#include "SDCardLogTable.h"
#include "Translations.h"

namespace sdcard_decoder_table {

using namespace quillon::logwindows;

// How a channel is stored in the record and scaled to its value.
enum class Raw { Byte, Word, SignedWord, Bit };

struct Channel
{
    QString Field;
    Raw Kind;
    size_t Offset; // byte offset in the record; for Bit, the bit of byte 15
    std::function<double(TTranslations &, double)> Scale;
    bool Integer = false;
};

// Byte k of record r: every byte of a record differs from its neighbours, and from
// the same byte of the other records.
uint8_t RecordByte(size_t k, int r) { return uint8_t(k * 29 + 7 + 13 * r); }
constexpr int kRecords = 8; // record r sets digital input r + 1 alone

TlogRecordV1 Record(int r)
{
    TlogRecordV1 rec;
    for (size_t k = 0; k < rec.AData.size(); ++k) rec.AData[k] = RecordByte(k, r);
    rec.AData[15] = uint8_t(1u << r);
    return rec;
}

double RawValue(const Channel &c, int r)
{
    const TlogRecordV1 rec = Record(r);
    const quillon::CBytes b(rec.AData);
    switch (c.Kind) {
    case Raw::Byte: return b[c.Offset];
    case Raw::Word: return quillon::GetU16BE(b, c.Offset);
    case Raw::SignedWord: return quillon::GetI16BE(b, c.Offset);
    case Raw::Bit: return (b[15] >> c.Offset) & 1;
    }
    return 0;
}

// The channels of a device, as the logger lays out its record.
std::vector<Channel> ExpectedChannels(uint8_t Device)
{
    const auto same = [](TTranslations &, double v) { return v; };
    const auto tenths = [](TTranslations &, double v) { return v / 10.0; };
    const auto afr = [](TTranslations &t, double v) { return t.Convert_To_AFR(uint16_t(v)); };
    const auto temp = [](TTranslations &t, double v) { return t.Convert_To_Temperature(uint16_t(v)); };
    const auto pressure = [](TTranslations &t, double v) { return t.Convert_To_Pressure(uint16_t(v)); };
    const auto g = [](TTranslations &, double v) { return TTranslations::TruncWithStr(v / 1000.0); };
    const bool newer = Device >= 100;
    std::vector<Channel> out = {
        {"BattVolts", Raw::Byte, 7, tenths},
        {"AFR1", Raw::Byte, 8, afr},
        {"AirTemp", Raw::Byte, 10, temp},
        {"EngTemp", Raw::Byte, 11, temp},
        {"FuelTemp", Raw::Byte, 12, [](TTranslations &t, double v) { return t.Convert_To_FuelTemperature(uint16_t(v)); }},
        {"EthanolPercent", Raw::Byte, 13, same},
        {"Barometer", Raw::Byte, 14, same},
        {"EOI_Angle", Raw::Byte, 16, [](TTranslations &, double v) { return v * 2.8125; }},
        {"Ign_Timing", Raw::Byte, 17, [](TTranslations &, double v) { return (v - 23.0) * 0.25; }},
        {"RPM", Raw::Word, 52, same},
        {"Ign_Map_Load", Raw::Word, 54, pressure},
        {"Fuel_Map_Load", Raw::Word, 171, pressure},
        {"TPS", Raw::Word, 56, tenths},
        {"Inj_Ms", Raw::Word, 60, [](TTranslations &, double v) { return v * 0.004; }},
    };
    if (newer) out.push_back({"AFR2", Raw::Byte, 9, afr});
    const int pwm = Device == 70 ? 4 : newer ? 8 : 5;
    for (int i = 0; i < pwm; ++i) out.push_back({QString("PWM_Duty_%1").arg(i + 1), Raw::Byte, size_t(27 + i), same});
    // Untranslated inputs keep their counts.
    const int analogue = Device == 70 ? 4 : newer ? 13 : 5;
    for (int i = 0; i < analogue; ++i)
        out.push_back({QString("Analogue_%1").arg(i + 1), Raw::Word, size_t(i < 5 ? 78 + 2 * i : 88 + 2 * (i - 5)), same});
    const int digital = Device == 70 ? 4 : newer ? 6 : 5;
    for (int i = 0; i < digital; ++i)
        out.push_back({QString("Digital_%1").arg(i + 1), Raw::Bit, size_t(i), same, true});
    if (Device == 70) return out;
    const char *axes[] = {"X", "Y", "Z"};
    for (size_t i = 0; i < 3; ++i) {
        out.push_back({QString("%1 G-Force").arg(axes[i]), Raw::SignedWord, 181 + 2 * i, g});
        out.push_back({QString("%1 Acceleration").arg(axes[i]), Raw::SignedWord, 181 + 2 * i,
                       [g](TTranslations &t, double v) { return g(t, v) * 9.81; }});
    }
    if (!newer) return out;
    out.push_back({"E-Pedal_Pos", Raw::Word, 104, tenths});
    const char *cams[] = {"Inlet_CAM_1", "Inlet_CAM_2", "Exhaust_CAM_1", "Exhaust_CAM_2"};
    for (size_t i = 0; i < 4; ++i) out.push_back({cams[i], Raw::Word, 173 + 2 * i, tenths});
    const char *wheels[] = {"Speed_1", "Speed_2", "Distance_1", "Distance_2", "Differnece"};
    for (size_t i = 0; i < 5; ++i) out.push_back({wheels[i], Raw::Word, 187 + 2 * i, same});
    const int knock = Device == 140 ? 4 : (Device == 160 || Device == 161) ? 6 : Device == 180 ? 8 : 0;
    for (int i = 0; i < knock; ++i) {
        out.push_back({QString("Knock_Level_%1").arg(i + 1), Raw::Word, size_t(106 + 2 * i), same, true});
        out.push_back({QString("Knock_Count_%1").arg(i + 1), Raw::Byte, size_t(130 + i), same, true});
    }
    return out;
}

// Fields of the table defined for the device but never filled.
std::set<QString> EmptyChannels(uint8_t Device)
{
    if (Device == 80 || Device == 81) return {"Analogue_6"};
    if (Device >= 100) return {"Digital_7", "Digital_8"};
    return {};
}

TEST(SDCardDecoderTable, EveryChannelOfEachDeviceComesFromItsOwnPlaceInTheRecord)
{
    for (const uint8_t device : {70, 80, 81, 100, 140, 160, 161, 180}) {
        SCOPED_TRACE(int(device));
        TSDCard card;
        card.CurrentDevice = device;
        TTranslations decoder;
        decoder.SetSDCard(&card);
        TkbmMemTable table;
        TCardLogWriter writer(table);
        writer.Create(device);
        decoder.OnReadLogData = [&](std::span<const double> v) { writer.Append(v); };
        for (int r = 0; r < kRecords; ++r) decoder.TranslateStream(Record(r));
        writer.Finish();

        // The table holds exactly these channels after the preamble, and nothing else.
        const std::vector<Channel> channels = ExpectedChannels(device);
        std::set<QString> expectedFields = EmptyChannels(device);
        for (const Channel &c : channels) expectedFields.insert(c.Field);
        std::set<QString> tableFields;
        for (int f = quillon::logger::PreambleFields; f < table.FieldCount(); ++f)
            tableFields.insert(table.Fields(f)->FieldName());
        EXPECT_EQ(tableFields, expectedFields);

        ASSERT_EQ(table.RecordCount(), 1 + kRecords);
        table.First();
        for (int r = 0; r < kRecords; ++r) {
            table.Next();
            SCOPED_TRACE(r);
            EXPECT_EQ(table.FieldByName("ReadingID")->AsInteger(), r + 1);
            for (const Channel &c : channels) {
                const TField *f = table.FieldByName(c.Field);
                const double want = c.Scale(decoder, RawValue(c, r));
                if (c.Integer) EXPECT_EQ(f->AsInteger(), int(std::trunc(want))) << c.Field.toStdString();
                else EXPECT_DOUBLE_EQ(f->AsFloat(), want) << c.Field.toStdString();
            }
            for (const QString &empty : EmptyChannels(device)) EXPECT_TRUE(table.FieldByName(empty)->IsNull());
        }
    }
}

} // namespace sdcard_decoder_table
