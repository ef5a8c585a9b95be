// Random card images through the card component: the card test, the log chain
// walk (with its mending of unclosed logs), the card log reader, deleting the
// logs and the header codecs.
//
// Input: a 4-byte card size (little-endian; top bit clear: taken modulo 100,000
// sectors, so most cards reach the log area), then records of a 4-byte sector
// number and a 512-byte sector. Sector numbers with the top bit clear are folded
// onto the places that matter: below 256 as they are (master header, settings,
// translations), else into the first 16,384 sectors of the log area. Sectors not
// given read as zeros. Checked: the log list stays within the card and its
// capacity, each log's data lies after its own header, and a delete leaves no log
// behind.

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include "BlockDevice.h"
#include "ByteCodec.h"
#include "DialogService.h"
#include "LogFile.h"
#include "SDCard.h"
#include "SDCardLayout.h"
#include "Translations.h"

namespace {

using Sector = std::array<uint8_t, 512>;

struct Image
{
    uint64_t Count = 0;
    std::map<uint64_t, Sector> Sectors;
};

class MemoryDevice final : public quillon::TBlockDevice
{
public:
    explicit MemoryDevice(std::shared_ptr<Image> image) : m_image(std::move(image)) {}
    QString Path() const override { return QStringLiteral("fuzz"); }
    uint32_t SectorSize() const override { return 512; }
    uint64_t SectorCount() const override { return m_image->Count; }
    bool Writable() const override { return true; }
    uint32_t Read(uint64_t first, uint32_t count, quillon::Bytes out) override
    {
        if (out.size() < uint64_t(count) * 512) return quillon::DeviceError::InvalidParameter;
        if (first > m_image->Count || count > m_image->Count - first) return quillon::DeviceError::SectorNotFound;
        for (uint32_t i = 0; i < count; ++i) {
            const auto it = m_image->Sectors.find(first + i);
            uint8_t *p = out.data() + size_t(i) * 512;
            if (it == m_image->Sectors.end()) std::fill(p, p + 512, uint8_t(0));
            else std::copy(it->second.begin(), it->second.end(), p);
        }
        return quillon::DeviceError::Success;
    }
    uint32_t Write(uint64_t first, uint32_t count, quillon::CBytes data) override
    {
        if (data.size() < uint64_t(count) * 512) return quillon::DeviceError::InvalidParameter;
        if (first > m_image->Count || count > m_image->Count - first) return quillon::DeviceError::SectorNotFound;
        for (uint32_t i = 0; i < count; ++i)
            std::copy_n(data.begin() + ptrdiff_t(i) * 512, 512, m_image->Sectors[first + i].begin());
        return quillon::DeviceError::Success;
    }
    uint32_t ReadUncached(uint64_t first, uint32_t count, quillon::Bytes out) override
    {
        return Read(first, count, out);
    }
    uint32_t Flush() override { return quillon::DeviceError::Success; }

private:
    std::shared_ptr<Image> m_image;
};

class MemoryProvider final : public quillon::TBlockDeviceProvider
{
public:
    explicit MemoryProvider(std::shared_ptr<Image> image) : m_image(std::move(image)) {}
    std::vector<quillon::TBlockDeviceInfo> Candidates() const override
    {
        quillon::TBlockDeviceInfo info;
        info.Name = info.Path = QStringLiteral("fuzz");
        info.IsImage = info.Removable = true;
        info.SectorCount = m_image->Count;
        return {info};
    }
    std::unique_ptr<quillon::TBlockDevice> Open(const quillon::TBlockDeviceInfo &, bool,
                                                quillon::TDeviceOpenResult &result) const override
    {
        result = {};
        return std::make_unique<MemoryDevice>(m_image);
    }

private:
    std::shared_ptr<Image> m_image;
};

class SilentDialogs final : public quillon::TDialogService
{
public:
    quillon::TMsgResult Message(const QString &, quillon::TMsgKind, quillon::TMsgButtons) override
    {
        return quillon::TMsgResult::Ok;
    }
    std::optional<QString> OpenFile(const quillon::TFileDialogOptions &) override { return std::nullopt; }
    std::optional<QString> SaveFile(const quillon::TFileDialogOptions &) override { return std::nullopt; }
    std::optional<QString> InputText(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
};

void Check(bool condition)
{
    if (!condition) std::abort();
}

// The log list stays within its capacity and in chain order: each log's data starts
// on the card, after its own header, which follows the previous log's data. A header
// may claim an end off the card or inside the next log (the list shows such a log with
// the sectors that are its own), and a log may hold a single sector.
void CheckLogList(const TSDCard &card)
{
    Check(card.LogCount <= TSDCard::MaxLogListEntries);
    const uint32_t count = card.CardSectorCount();
    uint64_t previousStart = CardLayout::LogAreaStart;
    for (int i = 0; i < card.LogCount; ++i) {
        const TLogListEntry &e = card.LogList[size_t(i)];
        Check(e.DataStart <= e.DataEnd && e.DataStart < count);
        Check(e.DataStart > previousStart);
        Check(e.RecordCount >= 1);
        previousStart = e.DataStart;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SilentDialogs dialogs;
    quillon::SetDialogs(&dialogs);
    if (size < 4) return 0;
    auto image = std::make_shared<Image>();
    const uint32_t rawCount = quillon::GetU32LE({data, size}, 0);
    image->Count = (rawCount & 0x80000000u) ? rawCount : rawCount % 100000;
    for (size_t at = 4; at + 4 <= size; at += 4 + 512) {
        const uint32_t raw = quillon::GetU32LE({data, size}, at);
        const uint64_t sector = (raw & 0x80000000u) ? (raw & 0x7FFFFFFFu)
                              : raw < 256           ? raw
                                                    : CardLayout::LogAreaStart + (raw & 0x3FFFu);
        Sector s{};
        const size_t n = std::min<size_t>(512, size - at - 4);
        std::copy_n(data + at + 4, n, s.begin());
        image->Sectors[sector] = s;

        // The header codecs give back the bytes they were given.
        Check(TLogHeader::FromCard(s).ToCard() == s);
        const Sector master = TMasterHeader::FromCard(s).ToCard();
        Check(std::equal(s.begin(), s.begin() + 510, master.begin()));
    }

    TSDCard card;
    card.SetDeviceProvider(std::make_shared<MemoryProvider>(image));
    TCardListGridData grid;
    card.SetListGrid(&grid);
    card.FindSDCards();
    card.OpenSDCard(QString(), 0);
    CheckLogList(card);
    Check(grid.RowCount() >= 1 && grid.RowCount() <= card.LogCount + 2);

    TTranslations tables;
    TLogFile reader;
    reader.SetSDCard(&card);
    reader.SetTranslation(&tables);
    for (int i = 0; i < std::min<int>(card.LogCount, 3); ++i) {
        reader.LogNumber = i;
        reader.Openlog();
        const TLogListEntry &e = card.LogList[size_t(i)];
        if (e.DataEnd - e.DataStart < 4096) {
            uint64_t sectors = 0;
            reader.ReadLogSectors([&](uint32_t, quillon::CBytes b) { return sectors += b.size() / 512, true; });
        }
    }

    if (card.DeleteLogs()) {
        card.ReadLoggerHeader();
        Check(card.LogCount == 0);
    }
    quillon::SetDialogs(nullptr);
    return 0;
}
