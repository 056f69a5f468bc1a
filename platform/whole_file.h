#pragma once

#include "platform/stop_signals.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Whole-file rewrites, for the text files the program writes. Paths are handed to the
// system as they are (callers pass "/" separators).
namespace platform {

// Writers of one file take turns: a rewrite or an append of a regular file holds the
// file's writer turn (tryWriterTurn) from before it reads or writes anything to after its
// new text is under the name, so that runs at once each succeed, one after another, and
// the file is always one writer's text whole. A writer that waited for a file that was
// replaced meanwhile goes on to the file that the name gives now. The wait for each writer
// under way lasts waitMs at most (ETIMEDOUT), or until a stop (kStopped): a writer that
// finished its write starts the wait for the next one anew.
constexpr int kWriterTurnWaitMs = 10000;

// Where a write of a file failed: it could not be opened (or its replacement not made),
// or the bytes could not all be written; Restore: they could not, and the file's old text
// could not be put back either (or was never kept: a file we may write but not read), so
// the file holds neither text whole.
enum class WriteStep { Open, Write, Restore };

// Gives the file a new content and leaves it the file it was. Links are followed to the
// file they name, also one not made yet (it is made there; the link stays a link).
// The content goes to a new file beside it, synced, with the old file's owner, group,
// mode (setuid and setgid too) and extended attributes (ACLs among them), and is put
// under the name at once, so a reader sees the old file or the new one; the directory is
// synced then. Where a new file could not be the same file, the file itself is written
// instead: when it has more than one name, is not a regular file of a disk's file system,
// is mounted over its name, has an owner or group we cannot give back, or sits in a
// directory we cannot write or a sticky one where it is not ours. Such a file keeps only
// the part of its old text that the new one overwrites, to put it back when the write
// fails, and is held against readers that lock it (readRegistryString) while it is
// written. A name that changes meanwhile (another writer, or a program that removes or
// replaces the file) is looked at again, also just before the rename, and the file it
// names then is written, a missing one made again (EAGAIN when it keeps changing for the
// whole wait). A missing file is made as an append makes it (mode 0666 less the
// umask, or the directory's default ACL). 0 or errno; a stop cuts the write short
// (kStopped). No temporary file is left behind, and the old file is as it was unless
// failedAt says Restore, or the sync of the directory failed after the rename (step Write:
// the new text is under the name, but may not outlast a power cut).
[[nodiscard]] unsigned replaceFile(const QString& path, const QByteArray& content, WriteStep& failedAt);
[[nodiscard]] unsigned replaceFile(const QString& path, const QByteArray& content);

// Makes the new text of a file from its old one; 0, or an errno that ends the rewrite
// with nothing written.
using TextEdit = std::function<unsigned(const QByteArray& old, QByteArray& text)>;

// As replaceFile, with the new text made from the old one within the same turn, so that
// writers at once keep each other's changes. The old text of a missing file is empty, or,
// where missing files are not made, the edit fails with ENOENT; a file that cannot be read
// fails with EACCES, one larger than maxOldBytes with EFBIG.
[[nodiscard]] unsigned editFile(const QString& path, qint64 maxOldBytes, int waitMs, const TextEdit& edit,
                                WriteStep& failedAt, bool makeMissing = true);

// As replaceFile, provided the file may be written (a read-only file is refused with
// EACCES); a device or a pipe is written as it is. 0 or errno, with the step that failed.
[[nodiscard]] unsigned writeWholeFile(const QString& path, const QByteArray& content, WriteStep& failedAt);

// Appends the content to the file (through links), created with mode 0666 less the umask
// when missing, in its turn. When the bytes cannot all be written (or a stop cuts the
// write short: kStopped), a regular file is cut back to its old length (Restore when
// that fails), and one that this call created is removed (a link to it stays). Never
// waits for a pipe without a reader (ENXIO). 0 or errno, with the step that failed.
[[nodiscard]] unsigned appendToFile(const QString& path, const QByteArray& content, WriteStep& failedAt);

// Removes the named temporary files of replacements under way, for a stop that ends the
// program before they are done. Safe from any thread and from a signal handler.
void removePendingTemporaryFiles();

// What an errno value of these functions means, for a log line; after a failure at
// Restore it adds that the file's old text could not be put back. The two-step form says
// what a wait for another writer or the stop did.
QString fileErrorText(unsigned code);
QString fileErrorText(unsigned code, WriteStep failedAt);

}  // namespace platform
