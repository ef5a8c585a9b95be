// Removable-device listing, the refusal rules and raw sector access, on a fake
// sysfs tree and stand-in files (no real device is ever opened).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cerrno>

#include "BlockDevice.h"
#include "FakeSysfs.h"

using namespace quillon;

namespace {

QStringList Names(const std::vector<TBlockDeviceInfo> &list)
{
    QStringList out;
    for (const auto &i : list) out << i.Name;
    return out;
}

class BlockDeviceFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QTemporaryDir Dir;
    // Dir is declared before Sys, so it is built first and Sys can build its tree under Dir's
    // path.
    FakeSysfs Sys{Dir.path()};
};

} // namespace

TEST_F(BlockDeviceFixture, ListsRemovableCardDevicesOnlyWithSizeAndModel)
{
    Sys.Add({.Name = "sda", .Removable = "0", .Dev = "8:0"});
    Sys.Add({.Name = "sdb", .Size512 = 4096, .Vendor = "Generic", .Model = "SD reader", .Dev = "8:16"});
    Sys.Add({.Name = "sdc", .Size512 = 8192, .LogicalBlockSize = 4096, .Dev = "8:32"});
    Sys.Add({.Name = "mmcblk0", .Removable = "0", .Type = "SD", .Dev = "179:0"});   // SD card slot
    Sys.Add({.Name = "mmcblk1", .Removable = "0", .Type = "MMC", .Dev = "179:8"});  // soldered eMMC
    Sys.Add({.Name = "mmcblk0boot0", .Removable = "1", .Dev = "179:16"});
    Sys.Add({.Name = "loop0", .Removable = "1", .Dev = "7:0"});
    Sys.Add({.Name = "nvme0n1", .Removable = "1", .Dev = "259:0"});
    Sys.Add({.Name = "sr0", .Removable = "1", .Dev = "11:0"});
    TBlockDeviceProvider p(Sys.Roots());
    const auto list = p.RemovableDevices();
    // The list is in name order, not the order added; mmcblk0 is kept because its type is SD even
    // though its removable flag is 0, and the boot, loop, nvme and sr devices are left out even
    // though their flag is 1.
    EXPECT_EQ(Names(list), QStringList({"mmcblk0", "sdb", "sdc"}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].Path, Sys.NodePath("sdb"));
    EXPECT_EQ(list[1].SectorCount, 4096u);
    EXPECT_EQ(list[1].Label(), Sys.NodePath("sdb") + " (Generic SD reader)");
    EXPECT_EQ(list[2].SectorSize, 4096u);
    // The size is counted in 512-byte units: 8192 × 512 / 4096 = 1024 sectors of 4096 bytes.
    EXPECT_EQ(list[2].SectorCount, 8192u * 512 / 4096);
    for (const auto &i : list) EXPECT_TRUE(i.RefusalReason().isEmpty()) << i.Name.toStdString();

    p.AddImageFile(Dir.filePath("card.img"));
    // Candidates puts image files after the listed devices, so the image is the fourth entry.
    const auto all = p.Candidates();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(all[3].IsImage);
    EXPECT_EQ(all[3].Path, Dir.filePath("card.img"));
}

TEST_F(BlockDeviceFixture, RefusesMountedSystemAndHeldDevicesWithoutOpeningThem)
{
    struct Case
    {
        const char *what;
        FakeSysfs::Device device;
        QString mount;       // a line of the mounts file
        QString rootDevice;  // the root file system's device number
        QString expected;    // part of the refusal text
    };
    // Each case has its own tree; a root of "0:999" matches no device added, so only the mount
    // line, a holder or the removable flag can refuse.
    const std::vector<Case> cases = {
        {"partition mounted", {.Name = "sdb", .Dev = "8:16", .Partitions = {{"sdb1", "8:17"}}},
         "/dev/sdb1 /media/card vfat rw 0 0", "0:999", "has a mounted file system (sdb1 on /media/card)"},
        {"whole device mounted", {.Name = "sdb", .Dev = "8:16"}, "/dev/sdb /mnt ext4 rw 0 0", "0:999",
         "sdb on /mnt"},
        {"mount point with a blank", {.Name = "sdb", .Dev = "8:16", .Partitions = {{"sdb1", "8:17"}}},
         "/dev/sdb1 /media/my\\040card vfat rw 0 0", "0:999", "sdb1 on /media/my card"},
        {"root file system on a partition", {.Name = "sdb", .Dev = "8:16", .Partitions = {{"sdb2", "8:18"}}},
         "", "8:18", "holds the running system"},
        {"mounted as root", {.Name = "sdb", .Dev = "8:16", .Partitions = {{"sdb2", "8:18"}}},
         "/dev/sdb2 / ext4 rw 0 0", "0:999", "holds the running system"},
        {"partition held by device mapper",
         {.Name = "sdb", .Dev = "8:16", .Partitions = {{"sdb1", "8:17"}}, .PartitionHolders = {{"sdb1", "dm-0"}}},
         "", "0:999", "in use by the system (sdb1 held by dm-0)"},
        {"not removable", {.Name = "sdb", .Removable = "0", .Dev = "8:16"}, "", "0:999", "is not a removable device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        FakeSysfs sys(dir.path());
        sys.Add(c.device);
        if (!c.mount.isEmpty()) sys.AddMount(c.mount);
        // A mount of no device is added in every case, so the mounts file always has a line the
        // provider must pass over.
        sys.AddMount("proc /proc proc rw 0 0");
        TBlockDeviceProvider p(sys.Roots(c.rootDevice));
        // The info is filled in by hand rather than taken from a listing, so the refusal comes
        // from Open's own checks.
        TBlockDeviceInfo info;
        info.Name = "sdb";
        info.DevNumber = "8:16";
        TDeviceOpenResult r;
        EXPECT_EQ(p.Open(info, false, r), nullptr);
        EXPECT_EQ(r.Error, DeviceError::AccessDenied);
        EXPECT_TRUE(r.Refusal.contains(c.expected)) << r.Refusal.toStdString();
        EXPECT_TRUE(r.Refusal.contains(sys.NodePath("sdb"))) << "names the device";
    }
}

TEST_F(BlockDeviceFixture, OpensAStandInNodeAndChecksItAgainAtOpening)
{
    Sys.Add({.Name = "sdb", .Size512 = 64, .Dev = "8:16"});
    TBlockDeviceProvider p(Sys.Roots());
    const auto list = p.RemovableDevices();
    ASSERT_EQ(list.size(), 1u);

    TDeviceOpenResult r;
    auto dev = p.Open(list[0], true, r);
    ASSERT_NE(dev, nullptr) << r.Error;
    EXPECT_EQ(dev->SectorCount(), 64u);
    std::array<uint8_t, 1024> out{};
    std::array<uint8_t, 1024> in{};
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 3);
    // Sectors 62 and 63 are the last two of the 64.
    EXPECT_EQ(dev->Write(62, 2, in), DeviceError::Success);
    EXPECT_EQ(dev->Flush(), DeviceError::Success);
    EXPECT_EQ(dev->Read(62, 2, out), DeviceError::Success);
    EXPECT_EQ(out, in);
    // Two sectors from 63 would reach sector 64, one past the end.
    EXPECT_EQ(dev->Write(63, 2, in), DeviceError::SectorNotFound) << "a run past the end writes nothing";
    EXPECT_EQ(dev->Read(64, 1, out), DeviceError::SectorNotFound);
    // Three sectors need 1536 bytes, but the buffer holds 1024.
    EXPECT_EQ(dev->Read(0, 3, out), DeviceError::InvalidParameter) << "buffer too small";
    dev.reset();

    // A read-only open cannot write.
    auto ro = p.Open(list[0], false, r);
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(ro->Write(0, 1, in), DeviceError::WriteProtected);
    ro.reset();

    // Mounted after the listing: refused at opening.
    Sys.AddMount("/dev/sdb /media/x vfat rw 0 0");
    EXPECT_EQ(p.Open(list[0], true, r), nullptr);
    EXPECT_FALSE(r.Refusal.isEmpty());
}

TEST_F(BlockDeviceFixture, AGoneOrEmptyDeviceIsNotOpened)
{
    Sys.Add({.Name = "sdb", .Dev = "8:16"});
    Sys.Add({.Name = "sdc", .Size512 = 0, .Dev = "8:32"}); // reader without a card
    TBlockDeviceProvider p(Sys.Roots());
    const auto list = p.RemovableDevices();
    ASSERT_EQ(list.size(), 2u);
    TDeviceOpenResult r;
    // list[1] is sdc, whose size of 0 makes Open answer NotReady.
    EXPECT_EQ(p.Open(list[1], false, r), nullptr);
    EXPECT_EQ(r.Error, DeviceError::NotReady);

    TBlockDeviceInfo renumbered = list[0];
    renumbered.DevNumber = "8:48"; // another device took the name since the listing
    EXPECT_EQ(p.Open(renumbered, false, r), nullptr);
    EXPECT_EQ(r.Error, DeviceError::FileNotFound);
    Sys.Remove("sdb");
    EXPECT_EQ(p.Open(list[0], false, r), nullptr);
    EXPECT_EQ(r.Error, DeviceError::FileNotFound);
}

TEST_F(BlockDeviceFixture, DeviceNodesAndFoldersAreNeverOpenedAsImages)
{
    uint32_t e = 0;
    // The test suite forbids real devices; /dev/null stands for any of them.
    EXPECT_EQ(TFileBlockDevice::Open("/dev/null", TFileBlockDevice::Kind::DeviceNode, false, 512, e), nullptr);
    EXPECT_EQ(e, DeviceError::AccessDenied);
    EXPECT_EQ(TFileBlockDevice::Open("/dev/null", TFileBlockDevice::Kind::Image, false, 512, e), nullptr);
    EXPECT_EQ(e, DeviceError::AccessDenied);

    TBlockDeviceProvider::Roots roots;
    roots.ListDevices = false;
    TBlockDeviceProvider images(roots);
    // A folder and a missing path are both accepted as candidates; they are refused only at Open.
    images.AddImageFile(Dir.path());
    images.AddImageFile(Dir.filePath("missing.img"));
    const auto list = images.Candidates();
    ASSERT_EQ(list.size(), 2u);
    TDeviceOpenResult r;
    EXPECT_EQ(images.Open(list[0], false, r), nullptr);
    EXPECT_TRUE(r.Refusal.contains("is not an image file"));
    EXPECT_EQ(images.Open(list[1], false, r), nullptr);
    EXPECT_EQ(r.Error, DeviceError::FileNotFound);
}

TEST_F(BlockDeviceFixture, ImageReadsPastTheCacheSeeWhatWasWritten)
{
    const QString path = Dir.filePath("card.img");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(16 * 512 + 100)); // a partial last sector does not count
    f.close();
    uint32_t e = 0;
    auto dev = TFileBlockDevice::Open(path, TFileBlockDevice::Kind::Image, true, 0, e);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->SectorCount(), 16u);
    std::array<uint8_t, 512> s{};
    s.fill(0x5A);
    ASSERT_EQ(dev->Write(15, 1, s), DeviceError::Success);
    std::array<uint8_t, 512> back{};
    // The uncached read must return the 0x5A sector just written through the device.
    EXPECT_EQ(dev->ReadUncached(15, 1, back), DeviceError::Success);
    EXPECT_EQ(back, s);
}

TEST(DeviceErrors, CodesKeepTheirNumbersAndReadAsText)
{
    const std::pair<int, uint32_t> map[] = {{ENOMEDIUM, 21}, {EINVAL, 87}, {EROFS, 19}, {EACCES, 5},
                                            {EPERM, 5},      {EBUSY, 32},  {ENOENT, 2}, {EIO, 23},
                                            {ENOSPC, 112},   {ELOOP, 31}};
    // Each errno maps to a fixed number; EACCES and EPERM both give 5.
    for (auto [err, code] : map) EXPECT_EQ(DeviceErrorFromErrno(err), code) << err;
    EXPECT_EQ(CardIoErrorText(19), QStringLiteral("Card I/O error: 19 (the card is write-protected)"));
    // A number with no known description reads as "unknown error".
    EXPECT_EQ(CardIoErrorText(4242), QStringLiteral("Card I/O error: 4242 (unknown error)"));
}
