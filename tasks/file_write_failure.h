#pragma once

#include "platform/whole_file.h"

#include <QString>

#include <cstdint>

// What a task's failed rewrite or append of a file comes to, the same for every task that
// writes one: a stop that cut it short (also while waiting for another process that held
// the file) and left the file as it was is the interrupted code with its warning
// ("Writing was interrupted"); any other failure is logged as an error, the line given
// followed by the reason and the task id, and is task_codes::kCannotOpenFile.
[[nodiscard]] int reportFileWriteFailure(const QString& tag, std::uint64_t taskId, unsigned error,
                                         platform::WriteStep failedAt, const QString& line);
