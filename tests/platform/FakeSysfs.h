/*
 * Builds a throwaway device tree under the given root, then lets each test shape it. The
 * constructor lays out the sys/block and dev folders and an empty mounts file. Add writes one
 * device's attribute files, partition subfolders and holder folders. Roots hands the provider
 * these same paths, so the provider only ever reads what the test wrote.
 */
#pragma once
// A fake sysfs tree, device folder and mounts file in a temporary folder, so the
// device listing and refusal rules run without touching a real device. "Device
// nodes" here are regular files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <utility>
#include <vector>

#include "BlockDevice.h"

class FakeSysfs
{
public:
    struct Device
    {
        QString Name{};
        QString Removable = QStringLiteral("1");
        uint64_t Size512 = 2048;      // sysfs size, 512-byte units
        uint32_t LogicalBlockSize = 512;
        QString Type{};               // device/type (mmc: "SD", "MMC")
        QString Vendor{};
        QString Model{};
        QString Dev{};                // "major:minor"
        std::vector<std::pair<QString, QString>> Partitions{}; // name, "major:minor"
        QStringList Holders{};        // of the whole device
        std::vector<std::pair<QString, QString>> PartitionHolders{}; // partition, holder
        bool Node = true;             // create the stand-in node file
    };

    explicit FakeSysfs(const QString &root) : m_root(root)
    {
        QDir().mkpath(m_root + "/sys/block");
        QDir().mkpath(m_root + "/dev");
        // The provider finds a mounts file with no lines until AddMount appends one.
        WriteText(m_root + "/mounts", QString());
    }

    void Add(const Device &d)
    {
        const QString dir = m_root + "/sys/block/" + d.Name;
        QDir().mkpath(dir + "/queue");
        QDir().mkpath(dir + "/device");
        QDir().mkpath(dir + "/holders");
        WriteText(dir + "/removable", d.Removable + "\n");
        WriteText(dir + "/size", QString::number(d.Size512) + "\n");
        WriteText(dir + "/queue/logical_block_size", QString::number(d.LogicalBlockSize) + "\n");
        WriteText(dir + "/dev", d.Dev + "\n");
        // Optional attributes are skipped when empty, so the file is absent rather than blank.
        if (!d.Type.isEmpty()) WriteText(dir + "/device/type", d.Type + "\n");
        if (!d.Vendor.isEmpty()) WriteText(dir + "/device/vendor", d.Vendor + "\n");
        if (!d.Model.isEmpty()) WriteText(dir + "/device/model", d.Model + "\n");
        for (const QString &h : d.Holders) QDir().mkpath(dir + "/holders/" + h);
        // Each partition gets a "partition" marker file and its own holders folder, which
        // PartitionHolders then fills by partition name.
        for (const auto &[name, dev] : d.Partitions) {
            QDir().mkpath(dir + "/" + name + "/holders");
            WriteText(dir + "/" + name + "/partition", "1\n");
            WriteText(dir + "/" + name + "/dev", dev + "\n");
        }
        for (const auto &[part, holder] : d.PartitionHolders) QDir().mkpath(dir + "/" + part + "/holders/" + holder);
        if (d.Node) {
            QFile node(NodePath(d.Name));
            EXPECT_TRUE(node.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The node is sized in bytes from 512-byte units: the default 2048 gives 1048576
            // bytes.
            EXPECT_TRUE(node.resize(qint64(d.Size512) * 512));
        }
    }
    // Only the sysfs folder goes; a node file made by Add stays under dev.
    void Remove(const QString &name) { QDir(m_root + "/sys/block/" + name).removeRecursively(); }
    void AddMount(const QString &line)
    {
        QFile f(m_root + "/mounts");
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write((line + "\n").toUtf8());
    }

    QString NodePath(const QString &name) const { return m_root + "/dev/" + name; }
    quillon::TBlockDeviceProvider::Roots Roots(const QString &rootDevice = QStringLiteral("0:999")) const
    {
        quillon::TBlockDeviceProvider::Roots r;
        r.Sys = m_root + "/sys";
        r.Dev = m_root + "/dev";
        r.Mounts = m_root + "/mounts";
        r.RootDevice = rootDevice;
        return r;
    }

private:
    static void WriteText(const QString &path, const QString &text)
    {
        QFile f(path);
        // A failed ASSERT here returns from WriteText only, so the calling test records the
        // failure but carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(text.toUtf8());
    }
    QString m_root;
};
