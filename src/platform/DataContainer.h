#pragma once
// The on-disk container of datasets, one magic number per kind:
//
//   header   magic (4 bytes) | format version (u16 LE) | flags (u16 LE, 0)
//   chunks   tag (4 bytes) | payload length (u64 LE) | payload
//   trailer  body length (u64 LE) | checksum of the body (2 x u64 LE) | "QEND"
//
// The checksum is a Fletcher-style pair of running sums over the body's 64-bit
// little-endian words (four interleaved lanes, the last word padded with zeros):
// any single flipped bit changes the first sum, reordered words change the
// second. It runs at memory speed, which a table CRC-32 does not, so loading a
// large log costs little more than reading its bytes.
//
// The body is everything before the trailer. Chunks: "FDEF" field definitions,
// "IDEF" index definitions, "ROWS" the rows column by column; a chunk of any other
// tag is kept verbatim and written back on save. Files are written through
// QSaveFile (temporary file, then rename), renamed only once every byte is on
// disk (FileAccess.h). The reader opens regular files only and checks magic,
// version, length and checksum while it parses into a fresh store, so a foreign,
// truncated or corrupt file raises EDatabaseError and changes nothing. What it
// allocates is bounded by the file's size (a bytes value must fill its field, at
// most kMaxFields fields), and running out of memory is a load error as well.

#include "DataStore.h"

#include <QIODevice>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillon {

using Magic = std::array<char, 4>;
inline constexpr Magic kClientDataSetMagic{'Q', 'C', 'D', 'S'};
inline constexpr Magic kMemTableMagic{'Q', 'M', 'T', 'B'};
inline constexpr uint16_t kContainerVersion = 1;

struct ContainerContent
{
    TFieldDefs defs;
    TIndexDefs indexDefs;
    std::unique_ptr<DataStore> store;
    std::vector<std::pair<uint32_t, QByteArray>> foreign;
};

struct ContainerWriteJob
{
    const TFieldDefs *defs = nullptr;
    const TIndexDefs *indexDefs = nullptr; // nullptr: no index definitions saved
    const DataStore *store = nullptr;      // nullptr: no rows saved
    std::vector<int> fields;               // saved fields, by position in defs
    std::vector<uint32_t> rows;            // saved rows in file order
    bool fieldKinds = true;                // false: every field is saved as a data field
    const std::vector<std::pair<uint32_t, QByteArray>> *foreign = nullptr;
};

// Raises EDatabaseError on any failure; the target file is untouched then.
void WriteContainer(const QString &fileName, const Magic &magic, const ContainerWriteJob &job);
// Reads and validates a whole container from a device positioned anywhere;
// `what` names the source in error messages.
ContainerContent ReadContainer(QIODevice &dev, const Magic &magic, const QString &what);
// A file larger than maxBytes (unless NoFileSizeLimit) is refused unread.
ContainerContent ReadContainerFile(const QString &fileName, const Magic &magic, qint64 maxBytes = -1);

// The rows and fields a container file says it holds, read from its chunk headers
// alone (nothing is loaded or checked beyond them); none when the file is not a
// container of that kind or holds no rows.
struct ContainerShape
{
    uint64_t rows = 0;
    uint64_t fields = 0;
    uint64_t rowBytes = 0; // length of the row data
};
std::optional<ContainerShape> PeekContainerShape(const QString &fileName, const Magic &magic);

class Checksum
{
public:
    void Update(const uint8_t *data, size_t len);
    // Sums of the words so far, a trailing partial word padded with zeros.
    std::pair<uint64_t, uint64_t> Final() const;

private:
    void Word(uint64_t w);
    uint64_t m_a[4] = {}, m_b[4] = {};
    uint64_t m_words = 0;
    uint8_t m_carry[8] = {};
    size_t m_carried = 0;
};

} // namespace quillon
