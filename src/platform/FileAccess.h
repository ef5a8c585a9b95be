#pragma once
// Opening files to read and committing files written, for every reader and writer
// of the program's files.
//
// - Reading: only a regular file is opened. A named pipe, a device or a folder
//   chosen as a file is refused at once (opening a pipe nobody writes to would
//   wait for ever, a device can stream without end).
// - Writing: a QSaveFile (temporary file, then rename) is committed only when
//   every byte reached the file. Whatever the device still buffers is written out
//   and checked first, and a file-size limit makes the write fail with an error
//   rather than end the program with its signal, so a save that cannot be written
//   whole reports failure and leaves the previous file in place.

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace quillon {

// No size limit: for readers that read a bounded part of the file only.
inline constexpr qint64 NoFileSizeLimit = -1;

// Opens fileName read-only into file: the one way every reader of the program's
// files opens one. False, with the reason in *error (error may be null), for a
// missing or unreadable file, anything that is not a regular file ("not a regular
// file (a folder)", "... (a named pipe)", "... (a device)") or a file larger than
// maxBytes when that is not NoFileSizeLimit. The reason does not name the file: put
// it in the message with CannotOpenMessage.
bool OpenRegularFile(QFile &file, const QString &fileName, QString *error, qint64 maxBytes = NoFileSizeLimit);

// "Cannot open file "<name>": <reason>", the message of a file that could not be opened.
QString CannotOpenMessage(const QString &fileName, const QString &reason);

// Opens the save file for writing (see above). False with file.errorString().
bool OpenSaveFile(QSaveFile &file);

// Writes out what is buffered, then commits when no write failed. False, with the
// reason in *error, otherwise; the temporary file is then removed and the target
// file left as it was.
bool CommitSaveFile(QSaveFile &file, QString *error);

} // namespace quillon
