// What the file writers and readers do when the system works against them: a save
// that cannot reach the disk whole, and a name that is not a regular file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <new>
#include <vector>

#include "ChildProcess.h"
#include "ClientDataSet.h"
#include "FileAccess.h"
#include "IniFile.h"
#include "MemTable.h"

using quillon::test::RunInChild;

namespace {

QByteArray FileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fills a dataset with `generation`'s content: later generations are larger.
template <typename DS>
void FillGeneration(DS &ds, int generation)
{
    ds.Close();
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add("Name", ftString, 20);
    ds.FieldDefs().Add("Data", ftBlob);
    ds.Open();
    for (int i = 0; i < 3 * generation; ++i) {
        ds.Append();
        ds.Fields(0)->SetAsString(QString("row %1").arg(i));
        ds.Fields(1)->SetAsBytes(QByteArray(1000 * generation, char('a' + generation)));
        ds.Post();
    }
}

template <typename DS>
bool SaveDataSet(const QString &file, int generation)
{
    DS ds;
    FillGeneration(ds, generation);
    try {
        ds.SaveToFile(file);
        return true;
    } catch (const EDatabaseError &) {
        return false;
    }
}

bool SaveIni(const QString &file, int generation)
{
    quillon::TIniFile ini(file);
    ini.WriteString("APPLICATION", "TunePassword", QString::number(4711 * generation));
    ini.WriteString("APPLICATION", "Note", QString(40 * generation, QChar('n')));
    return ini.UpdateFile();
}

struct Writer
{
    const char *name;
    std::function<bool(const QString &, int)> save;
};

const Writer kWriters[] = {
    {"client dataset", SaveDataSet<TClientDataSet>},
    {"memory table", SaveDataSet<TkbmMemTable>},
    {"settings file", SaveIni},
};

// Every file of the folder, hidden ones too (a temporary file left behind shows).
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(FileSafetyTest, ASaveOverTheFileSizeLimitFailsAndKeepsThePreviousFile)
{
    // The limit falls 10 bytes short of the new file: its last bytes cannot be written.
    // The writer reports it (rather than ending the program on the limit's signal) and
    // the previous file stays as it was.
    for (const Writer &w : kWriters) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("target");
        ASSERT_TRUE(w.save(file, 1));
        const QByteArray before = FileBytes(file);
        QTemporaryDir scratch;
        ASSERT_TRUE(w.save(scratch.filePath("probe"), 2));
        const qint64 needed = QFile(scratch.filePath("probe")).size();
        ASSERT_GT(needed, before.size());

        const auto result = RunInChild([&] {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(needed - 10);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
            return w.save(file, 2) ? 1 : 0;
        });
        EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
        EXPECT_EQ(FileBytes(file), before);
        EXPECT_EQ(Entries(dir.path()), QStringList{"target"});
    }
}

TEST(FileSafetyTest, ASaveOnAFullFileSystemFailsAndKeepsThePreviousFile)
{
    for (const Writer &w : kWriters) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const auto result = RunInChild([&] {
            if (!quillon::test::MountPrivateTmpfs(QFile::encodeName(dir.path()).toStdString(), 256 << 10)) return 77;
            const QString file = dir.filePath("target");
            if (!w.save(file, 1)) return 1;
            const QByteArray before = FileBytes(file);
            // Fill what is left.
            QFile filler(dir.filePath("filler"));
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return 2;
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size()) {
            }
            filler.close();
            if (w.save(file, 2)) return 3;
            if (FileBytes(file) != before) return 4;
            if (Entries(dir.path()) != QStringList{"filler", "target"}) return 5;
            return 0;
        });
        if (result.ExitedWith(77)) GTEST_SKIP() << "no private file system can be made here";
        EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
    }
}

TEST(FileSafetyTest, OnlyRegularFilesAreRead)
{
    // A named pipe, a folder or a device chosen as a file is refused at once with a
    // clear message; opening a pipe nobody writes to would otherwise wait for ever,
    // so the readers run in a child that is given a deadline.
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.JTN");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QStringList names = {pipe, dir.path(), QStringLiteral("/dev/null")};
    const auto result = RunInChild(
        [&] {
            int failures = 0;
            const auto refused = [&](const std::function<void()> &load) {
                try {
                    load();
                    ++failures;
                } catch (const EDatabaseError &e) {
                    if (!e.Message.contains("not a regular file")) ++failures;
                }
            };
            for (const QString &name : names) {
                TClientDataSet ds;
                refused([&] { ds.LoadFromFile(name); });
                TkbmMemTable t;
                refused([&] { t.LoadFromFile(name); });
            }
            // The settings reader takes such a file for a missing one.
            const quillon::TIniFile ini(pipe);
            if (ini.SectionExists("APPLICATION")) ++failures;
            return failures;
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
}

TEST(FileSafetyTest, ALimitedChildFailsAHangAndARunawayAllocation)
{
    using namespace std::chrono_literals;
    const quillon::test::ChildLimits limits{1s, size_t(64) << 20};
    const auto hang = quillon::test::RunLimited(
        [] {
            for (;;) pause();
            return 0;
        },
        limits);
    EXPECT_TRUE(hang.timedOut) << hang.Describe();
    if (quillon::test::kSanitizerBuild) GTEST_SKIP() << "no address-space limit under a sanitizer";
    const auto grow = quillon::test::RunLimited(
        [] {
            try {
                std::vector<char> big(size_t(256) << 20, 'x');
                return big[12345] == 'x' ? 1 : 2;
            } catch (const std::bad_alloc &) {
                return 0;
            }
        },
        limits);
    EXPECT_TRUE(grow.ExitedWith(0)) << grow.Describe();
}

TEST(FileSafetyTest, TheOneWayToOpenAFileNamesWhatItRefuses)
{
    // One row per kind of name: what the reason says. Each open runs in a limited
    // child, so a name that blocks fails its row instead of the run.
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.SRT");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString big = dir.filePath("big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(101, 'b'));
    }
    const QString link = dir.filePath("to-pipe");
    ASSERT_EQ(symlink(QFile::encodeName(pipe).constData(), QFile::encodeName(link).constData()), 0);
    struct Row
    {
        QString name;
        qint64 cap;
        const char *reason; // empty: opens
    };
    const Row rows[] = {
        {dir.filePath("missing"), quillon::NoFileSizeLimit, "No such file or directory"},
        {dir.path(), quillon::NoFileSizeLimit, "not a regular file (a folder)"},
        {pipe, quillon::NoFileSizeLimit, "not a regular file (a named pipe)"},
        {link, quillon::NoFileSizeLimit, "not a regular file (a named pipe)"},
        {QStringLiteral("/dev/zero"), quillon::NoFileSizeLimit, "not a regular file (a device)"},
        {QString(), quillon::NoFileSizeLimit, "no file name"},
        // The cap: one byte over is refused, the size itself opens.
        {big, 100, "the file is larger than 100 bytes (101 bytes)"},
        {big, 101, ""},
        {big, quillon::NoFileSizeLimit, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name.toStdString() + " cap " + std::to_string(row.cap));
        const auto result = quillon::test::RunLimited(
            [&] {
                QFile f;
                QString why = QStringLiteral("unchanged");
                const bool opened = quillon::OpenRegularFile(f, row.name, &why, row.cap);
                if (opened != (*row.reason == 0)) return 1;
                if (opened) return f.readAll().size() == 101 ? 0 : 2;
                if (why != QLatin1String(row.reason)) return 3;
                // The caller that wants no reason gets the same answer.
                QFile g;
                if (quillon::OpenRegularFile(g, row.name, nullptr, row.cap)) return 4;
                return quillon::CannotOpenMessage(row.name, why).contains(row.name) ? 0 : 5;
            },
            {std::chrono::seconds(10)});
        EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
    }
}
