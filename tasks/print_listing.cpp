#include "tasks/print_listing.h"

#include "core/logger.h"
#include "core/path_utils.h"
#include "platform/file_name_codec.h"
#include "platform/whole_file.h"
#include "tasks/result_codes.h"


int printListing(const QString& tag, std::uint64_t taskId, const QString& file, const QString& listing) {
  return printListing(tag, taskId, file, listing, listing);
}

int printListing(const QString& tag, std::uint64_t taskId, const QString& file, const QString& listing,
                 const QString& logged) {
  int code = task_codes::kOk;
  if (!file.isEmpty()) {
    // Replaced whole, in its turn, as writefile replaces a file.
    platform::WriteStep failedAt = platform::WriteStep::Open;
    const unsigned error = platform::writeWholeFile(fileSystemPath(file), listing.toUtf8(), failedAt);
    if (error != 0 && failedAt == platform::WriteStep::Open) {
      VLOG_ERROR(tag) << "Failed to open file: '" << platform::readableName(file) << "'. Task ID: " << taskId;
    } else if (error != 0) {
      VLOG_ERROR(tag) << "Failed to write file: '" << platform::readableName(file)
                      << "': " << platform::fileErrorText(error, failedAt) << ". Task ID: " << taskId;
    }
    if (error != 0) code = task_codes::kCannotOpenFile;
  }
  VLOG_INFO(tag) << logged;
  return code;
}
