#include "tasks/print_listing.h"

#include "core/logger.h"
#include "core/path_utils.h"
#include "platform/file_name_codec.h"
#include "tasks/result_codes.h"

#include <QFile>

int printListing(const QString& tag, std::uint64_t taskId, const QString& file, const QString& listing) {
  return printListing(tag, taskId, file, listing, listing);
}

int printListing(const QString& tag, std::uint64_t taskId, const QString& file, const QString& listing,
                 const QString& logged) {
  int code = task_codes::kOk;
  if (!file.isEmpty()) {
    QFile output(fileSystemPath(file));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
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
