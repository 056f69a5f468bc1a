#include "tasks/print_listing.h"

#include "core/logger.h"
#include "core/path_utils.h"
#include "platform/file_name_codec.h"
#include "platform/regular_file.h"
#include "tasks/result_codes.h"

#include <QFile>

int printListing(const QString& tag, std::uint64_t taskId, const QString& file, const QString& listing) {
  return printListing(tag, taskId, file, listing, listing);
}

int printListing(const QString& tag, std::uint64_t taskId, const QString& file, const QString& listing,
                 const QString& logged) {
  int code = task_codes::kOk;
  if (!file.isEmpty()) {
    QFile output;
    int fd = -1;
    if (platform::openFileForWriting(fileSystemPath(file), &fd) != 0 ||
        !output.open(fd, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
      if (fd >= 0 && !output.isOpen()) platform::closeDescriptor(fd);
      VLOG_ERROR(tag) << "Failed to open file: '" << platform::readableName(file) << "'. Task ID: " << taskId;
      code = task_codes::kCannotOpenFile;
    } else {
      const QByteArray bytes = listing.toUtf8();
      const bool written = output.write(bytes) == bytes.size();
      output.close();
      if (!written || output.error() != QFileDevice::NoError) {
        VLOG_ERROR(tag) << "Failed to write file: '" << platform::readableName(file) << "'. Task ID: " << taskId;
        code = task_codes::kCannotOpenFile;
      }
    }
  }
  VLOG_INFO(tag) << logged;
  return code;
}
