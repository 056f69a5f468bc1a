#include "tasks/file_write_failure.h"

#include "core/interrupted.h"
#include "core/logger.h"
#include "tasks/result_codes.h"

int reportFileWriteFailure(const QString& tag, std::uint64_t taskId, unsigned error, platform::WriteStep failedAt,
                           const QString& line) {
  // A file whose old text could not be put back is a failure whatever cut the write short.
  if (error == platform::kStopped && failedAt != platform::WriteStep::Restore)
    return reportInterrupted(tag, "Writing", taskId);
  VLOG_ERROR(tag) << line << platform::fileErrorText(error, failedAt) << ". Task ID: " << taskId;
  return task_codes::kCannotOpenFile;
}
