/*
 * Writes a print task's listing into its named file, if any, then logs it at info level under the
 * tag. The file is replaced whole through platform::writeWholeFile. A failed write becomes a task
 * code through reportFileWriteFailure, and only an interrupted result returns early, before the
 * log line.
 */
#include "tasks/print_listing.h"

#include "core/logger.h"
#include "core/path_utils.h"
#include "core/result_codes.h"
#include "platform/file_name_codec.h"
#include "platform/whole_file.h"
#include "tasks/file_write_failure.h"
#include "tasks/result_codes.h"

int printListing(const QString& tag, std::uint64_t taskId, const QString& file, const QString& listing) {
  // The short form logs the same text that it writes.
  return printListing(tag, taskId, file, listing, listing);
}

int printListing(const QString& tag, std::uint64_t taskId, const QString& file, const QString& listing,
                 const QString& logged) {
  int code = task_codes::kOk;
  if (!file.isEmpty()) {
    // Replaced whole, in its turn, as writefile replaces a file.
    platform::WriteStep failedAt = platform::WriteStep::Open;
    const unsigned error = platform::writeWholeFile(fileSystemPath(file), listing.toUtf8(), failedAt);
    if (error != 0) {
      // Only a failure at Open reads as "open"; Write and Restore are both reported as a failed
      // write.
      const char* what = failedAt == platform::WriteStep::Open ? "open" : "write";
      code = reportFileWriteFailure(tag, taskId, error, failedAt,
                                    QLatin1String("Failed to ") + QLatin1String(what) + QLatin1String(" file: '") +
                                        platform::readableName(file) + QLatin1String("': "));
      // A stopped run is ending: the listing would only hold it up.
      if (code == core_codes::kInterrupted) return code;
    }
  }
  VLOG_INFO(tag) << logged;
  return code;
}
