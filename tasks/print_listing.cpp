#include "tasks/print_listing.h"

#include "core/logger.h"
#include "core/path_utils.h"
#include "platform/regular_file.h"

#include <QFile>

void printListing(const QString& tag, std::uint64_t taskId, const QString& file, const QString& listing) {
  if (!file.isEmpty()) {
    QFile output;
    int fd = -1;
    if (platform::openFileForWriting(fileSystemPath(file), &fd) != 0 ||
        !output.open(fd, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
      if (fd >= 0 && !output.isOpen()) platform::closeDescriptor(fd);
      VLOG_ERROR(tag) << "Failed to open file: '" << file << "'. Task ID: " << taskId;
    } else {
      const QByteArray bytes = listing.toUtf8();
      const bool written = output.write(bytes) == bytes.size();
      output.close();
      if (!written || output.error() != QFileDevice::NoError)
        VLOG_ERROR(tag) << "Failed to write file: '" << file << "'. Task ID: " << taskId;
    }
  }
  VLOG_INFO(tag) << listing;
}
