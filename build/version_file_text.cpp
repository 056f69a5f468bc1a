/*
 * Reads and rewrites version files as text while keeping their stored form. decoded strips a UTF-8
 * byte-order mark. When the bytes do not survive a UTF-8 round trip, it reads them one byte per
 * character. encoded restores both on the way back. readVersionFile gives the parsers the decoded
 * text. editVersionFile first refuses the file as a read would, then decodes, changes and
 * re-encodes it inside platform::editFile.
 */
#include "build/version_file_text.h"

#include "build/result_codes.h"
#include "core/file_utils.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/text_limit.h"
#include "platform/file_name_codec.h"
#include "platform/whole_file.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The line every writer of version files knows, then why the file could not be replaced.
void logReplaceFailure(const QString& tag, const QString& path, unsigned code, platform::WriteStep failedAt) {
  VLOG_ERROR(tag) << openFailureText(path, ReadOpenResult::CannotOpen);
  VLOG_ERROR(tag) << "Cannot replace '" << platform::readableName(path)
                  << "': " << platform::fileErrorText(code, failedAt) << ".";
}

// The text as the parsers see it, from the file's bytes.
VersionFileText decoded(QByteArray bytes) {
  VersionFileText out;
  out.byteOrderMark = bytes.startsWith(kByteOrderMark);
  // The mark is three bytes, removed before decoding so it never reaches the parsers' text.
  if (out.byteOrderMark) bytes.remove(0, 3);
  out.text = QString::fromUtf8(bytes);
  // fromUtf8 replaces bad sequences. For example, a lone byte 0xE9 becomes U+FFFD, which
  // re-encodes as EF BF BD, so the comparison fails and Latin-1 keeps 0xE9 as one character.
  if (out.text.toUtf8() != bytes) {
    out.utf8 = false;
    out.text = QString::fromLatin1(bytes);
  }
  return out;
}

QByteArray encoded(const VersionFileText& content) {
  QByteArray bytes = content.byteOrderMark ? QByteArray(kByteOrderMark) : QByteArray();
  bytes += content.utf8 ? content.text.toUtf8() : content.text.toLatin1();
  return bytes;
}

}  // namespace

int readVersionFile(const QString& tag, const QString& path, VersionFileText& out) {
  // Reset first, so a failure leaves a default text rather than an earlier one.
  out = VersionFileText();
  QFile file;
  const ReadOpenResult opened = openRegularFile(file, path, QIODevice::ReadOnly);
  if (opened != ReadOpenResult::Opened) {
    VLOG_ERROR(tag) << openFailureText(path, opened);
    return build_codes::kCannotOpenFile;
  }
  // Read to the end, never by size: files of the kernel report none.
  QByteArray bytes;
  char buffer[16384];
  for (;;) {
    const qint64 n = file.read(buffer, sizeof(buffer));
    if (n == 0) break;
    // A read error and a file growing past kMaxTextLength both fail as an unopenable file. Only
    // the size case adds the line naming the limit.
    if (n < 0 || !fitsTextLimit(bytes.size() + n)) {
      VLOG_ERROR(tag) << openFailureText(path, ReadOpenResult::CannotOpen);
      if (n > 0)
        VLOG_ERROR(tag) << "'" << platform::readableName(path) << "' is larger than " << kMaxTextLength << " bytes.";
      return build_codes::kCannotOpenFile;
    }
    bytes.append(buffer, static_cast<int>(n));
  }
  out = decoded(bytes);
  return build_codes::kOk;
}

int editVersionFile(const QString& tag, const QString& path, const VersionFileEdit& change) {
  {
    // Refused as a read refuses it: missing, or no regular file.
    QFile file;
    const ReadOpenResult opened = openRegularFile(file, path, QIODevice::ReadOnly);
    if (opened != ReadOpenResult::Opened) {
      VLOG_ERROR(tag) << openFailureText(path, opened);
      return build_codes::kCannotOpenFile;
    }
  }
  // Decodes the old bytes as a read does and lets change edit the text. It then re-encodes with
  // the mark and byte form the file had, and always returns 0.
  const platform::TextEdit edit = [&change](const QByteArray& old, QByteArray& text) {
    VersionFileText content = decoded(old);
    change(content);
    text = encoded(content);
    return 0u;
  };
  platform::WriteStep failedAt = platform::WriteStep::Open;
  const unsigned code = platform::editFile(fileSystemPath(path), kMaxTextLength, platform::kWriterTurnWaitMs, edit,
                                           failedAt, false);
  if (code != 0) {
    logReplaceFailure(tag, path, code, failedAt);
    return build_codes::kCannotOpenFile;
  }
  return build_codes::kOk;
}

QString lineEndOf(const QString& text) {
  const int lf = text.indexOf(QLatin1Char('\n'));
  // The lf > 0 test keeps a leading "\n" from looking behind the text. For "a\r\nb", lf is 2 and
  // the character at 1 is '\r', giving "\r\n". A text without "\n" gives "\n".
  return lf > 0 && text.at(lf - 1) == QLatin1Char('\r') ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

bool isNetVersionFile(const QString& path) {
  // QFileInfo::suffix is the part after the last dot: "AssemblyInfo.cs" and "x.csproj" count as
  // .NET, "version.h" as a header.
  return QFileInfo(fileSystemPath(path)).suffix().contains(QLatin1String("cs"), Qt::CaseInsensitive);
}
