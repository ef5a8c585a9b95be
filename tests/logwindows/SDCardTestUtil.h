#pragma once
// The SD Card Manager's tests: card images (never a real device) holding logs of
// records as the logger writes them, a device watch the test drives, and the
// window with its folders and answers to its dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "ByteCodec.h"
#include "CardImage.h"
#include "ModalRunner.h"
#include "SDCardWindow.h"
#include "ScriptedDialogs.h"

namespace sdcardtest {

using namespace quillon::logwindows;

// Raw bytes of record i of a log, as the logger stores them (big-endian words).
struct TRecordPlan
{
    static uint8_t Battery(uint32_t i) { return uint8_t(120 + i % 10); }  // tenths of a volt
    static uint16_t Rpm(uint32_t i) { return uint16_t(1000 + 10 * i); }
    static uint16_t Tps(uint32_t i) { return uint16_t(100 + i % 50); }    // tenths of a percent
    static uint8_t Digitals(uint32_t i) { return uint8_t(i & 0xFF); }    // bit k: digital input k + 1
    static int16_t GForceX(uint32_t i) { return int16_t(int(i % 7) * 125 - 250); } // thousandths of g
    static uint16_t KnockLevel(uint32_t i, int k) { return uint16_t(k * 100 + i % 9); }
    static uint8_t KnockCount(uint32_t i, int k) { return uint8_t(k + i % 3); }
    static uint16_t Speed1(uint32_t i) { return uint16_t(i % 200); }
};

// The data sector of record i of log logId: the record, then the log's trailer.
inline SectorBytes RecordSector(uint32_t logId, uint32_t i)
{
    SectorBytes s{};
    s[7] = TRecordPlan::Battery(i);
    s[15] = TRecordPlan::Digitals(i);
    quillon::SetU16BE(s, 52, TRecordPlan::Rpm(i));
    quillon::SetU16BE(s, 56, TRecordPlan::Tps(i));
    for (int k = 0; k < 12; ++k) quillon::SetU16BE(s, size_t(106 + 2 * k), TRecordPlan::KnockLevel(i, k));
    for (int k = 0; k < 13; ++k) s[size_t(130 + k)] = TRecordPlan::KnockCount(i, k);
    quillon::SetU16BE(s, 181, uint16_t(TRecordPlan::GForceX(i)));
    quillon::SetU16BE(s, 187, TRecordPlan::Speed1(i));
    quillon::SetU32BE(s, 495, logId);
    quillon::SetU32BE(s, 506, i);
    quillon::SetU16BE(s, 510, checksum16(s.data(), 512, 510));
    return s;
}

// A log of `records` data sectors of recorded values at `header`; the sector after
// its last data sector.
inline uint32_t PutRecordLog(CardImage &Image, uint32_t Header, uint8_t Device, uint32_t Records, uint32_t LogId)
{
    CardImage::Log log;
    log.Header = Header;
    log.Device = Device;
    log.DataEnd = Header + Records;
    log.LogId = LogId;
    Image.PutLog(log);
    QFile f(Image.Path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(qint64(Header + 1) * 512);
    for (uint32_t i = 0; i < Records; ++i) {
        const SectorBytes s = RecordSector(LogId, i);
        f.write(reinterpret_cast<const char *>(s.data()), 512);
    }
    return Header + Records + 1;
}

// The mouse moved over W to Pos with no button held.
inline void HoverOver(QWidget *W, const QPoint &Pos)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(Pos), QPointF(W->mapToGlobal(Pos)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(W, &move);
}

class SDCardWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        quillon::TBlockDeviceProvider::Roots roots;
        roots.ListDevices = false;
        Provider = std::make_shared<quillon::TBlockDeviceProvider>(roots);
        Host.Devices = Provider;
        Host.LogsFolder = Dir.filePath("logs");
        Host.ProgramFolder = Dir.filePath("program");
        Host.DataFolder = Dir.filePath("data");
        Host.MakeDeviceWatch = [this] {
            auto w = std::make_unique<TCardDeviceWatch>();
            Watch = w.get();
            return w;
        };
    }
    void TearDown() override
    {
        Form.reset();
    }

    CardImage &AddImage(const QString &Name, uint32_t Sectors = kCardSectors)
    {
        Images.push_back(std::make_unique<CardImage>(Dir.filePath(Name), Sectors));
        Provider->AddImageFile(Images.back()->Path);
        return *Images.back();
    }
    // A logger card named Name with a device-81 log of 12 records and a device-161
    // log of 20.
    CardImage &AddLoggerCard(const QString &Name = QStringLiteral("Track Day"), const QString &File = "card.img",
                             uint32_t Sectors = kCardSectors)
    {
        CardImage &c = AddImage(File, Sectors);
        c.PutMaster(Name, 1, 3);
        const uint32_t next = PutRecordLog(c, CardLayout::LogAreaStart, 81, 12, 1);
        PutRecordLog(c, next, 161, 20, 2);
        return c;
    }
    void Make()
    {
        Form = std::make_unique<TfrmSDCard>(Host);
    }
    void Show()
    {
        if (!Form) Make();
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    // Chooses drive Row of the card list with the mouse.
    void ChooseDrive(int Row)
    {
        QListWidget &l = *Form->ListBox1;
        const QRect r = l.visualItemRect(l.item(Row));
        QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, r.center());
    }
    void ChooseLog(int Row)
    {
        QTableWidget &g = *Form->StringGrid1;
        const QRect r = g.visualItemRect(g.item(Row, 1));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, r.center());
    }
    void Click(QPushButton *B) { QTest::mouseClick(B, Qt::LeftButton); }
    QStringList DriveLines() const
    {
        QStringList out;
        for (int i = 0; i < Form->ListBox1->count(); ++i) out << Form->ListBox1->item(i)->text();
        return out;
    }
    QString GridCell(int Row, int Col) const
    {
        const QTableWidgetItem *i = Form->StringGrid1->item(Row, Col);
        return i ? i->text() : QString();
    }
    // The card commands' enabled states: Delete Logs, Initialise, Load Firmware,
    // Enable Firmware Upload, Extract Log File.
    std::vector<bool> Commands() const
    {
        return {Form->Button3->isEnabled(), Form->Button4->isEnabled(), Form->Button2->isEnabled(),
                Form->Button5->isEnabled(), Form->Button9->isEnabled()};
    }

    QTemporaryDir Dir;
    quillon::test::ScriptedDialogs Dialogs;
    std::shared_ptr<quillon::TBlockDeviceProvider> Provider;
    TSDCardHost Host;
    TCardDeviceWatch *Watch = nullptr;
    std::vector<std::unique_ptr<CardImage>> Images;
    std::unique_ptr<TfrmSDCard> Form;
};

} // namespace sdcardtest
