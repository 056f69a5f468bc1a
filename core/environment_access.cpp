/*
 * Wraps the platform calls that get and set process and system environment variables and expand
 * environment strings. Each nonzero native error is logged with the function name and turned into
 * core_codes::kSystemCallFailed. Getters and expansion write their output only on success. The
 * setters return 0 without calling the platform when the name is empty. Failures of the system
 * calls also name the system environment file when its lock was the cause.
 */
#include "core/environment_access.h"

#include "core/logger.h"
#include "core/result_codes.h"
#include "platform/environment.h"
#include "platform/file_name_codec.h"
#include "platform/system_environment.h"
#include "platform/whole_file.h"

#include <cerrno>

namespace {

const char kTag[] = "System";

[[nodiscard]] int reportFailure(const char* function, unsigned nativeError) {
  VLOG_ERROR(kTag) << "Failed to call '" << function << "'. Native error: " << nativeError;
  return core_codes::kSystemCallFailed;
}

// The file's lock is the one failure whose native error alone does not say what to do.
[[nodiscard]] int reportFileFailure(const char* function, unsigned nativeError) {
  const int rc = reportFailure(function, nativeError);
  // An empty text means the native error is not a lock failure, so nothing more is logged.
  const QString why = platform::systemEnvironmentLockFailure(nativeError);
  if (!why.isEmpty())
    VLOG_ERROR(kTag) << "Cannot lock the system environment file '"
                     << platform::readableName(platform::systemEnvironmentFilePath()) << "': " << why << ".";
  return rc;
}

}  // namespace

int getProcessEnvironmentVariable(QString& value, const QString& name) {
  // Read into a local, so the caller's value stays unchanged when the call fails.
  QString read;
  const unsigned rc = platform::queryEnvironmentVariable(name, read);
  if (rc != 0) return reportFailure("getProcessEnvironmentVariable", rc);
  value = read;
  return 0;
}

int setProcessEnvironmentVariable(const QString& name, const QString& value) {
  // An empty name sets nothing and counts as success.
  if (name.isEmpty()) return 0;
  const unsigned rc = platform::setEnvironmentVariable(name, value);
  return rc == 0 ? 0 : reportFailure("setProcessEnvironmentVariable", rc);
}

int getSystemEnvironmentVariable(QString& value, const QString& name) {
  QString read;
  const unsigned rc = platform::readRegistryString(name, read);
  if (rc != 0) return reportFileFailure("getSystemEnvironmentVariable", rc);
  value = read;
  return 0;
}

int setSystemEnvironmentVariable(const QString& name, const QString& value) {
  if (name.isEmpty()) return 0;
  bool oldTextLost = false;
  const unsigned rc =
      platform::writeRegistryString(QLatin1String(platform::kSystemEnvironmentKeyPath), name, 0, value, &oldTextLost);
  if (rc == 0) return 0;
  const int code = reportFileFailure("setSystemEnvironmentVariable", rc);
  // What the user can mend (a full disk, a file they may not write) is named.
  if (rc != EINVAL && platform::systemEnvironmentLockFailure(rc).isEmpty())
    VLOG_ERROR(kTag) << "Cannot write the system environment file '"
                     << platform::readableName(platform::systemEnvironmentFilePath())
                     << "': " << platform::fileErrorText(rc, platform::WriteStep::Open) << ".";
  // writeRegistryString sets oldTextLost when the file's earlier text could not be restored after
  // the failed write.
  if (oldTextLost)
    VLOG_ERROR(kTag) << "The old text of '" << platform::readableName(platform::systemEnvironmentFilePath())
                     << "' could not be put back.";
  return code;
}

int expandEnvironmentStrings(QString& result, const QString& text) {
  QString expanded;
  // Expanded into a local, so result keeps its value on failure.
  const unsigned rc = platform::expandEnvironmentStrings(text, expanded);
  if (rc != 0) return reportFailure("expandEnvironmentStrings", rc);
  result = expanded;
  return 0;
}
