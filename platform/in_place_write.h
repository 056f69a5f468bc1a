#pragma once

#include "platform/rewrite_choice.h"

#include <QByteArray>

namespace platform {

// Writes the target file itself, as the shell's ">" does, for a file that a new one could
// not stand in for. A file on a disk is held against readers that lock it (waiting for
// them up to waitMs: ETIMEDOUT, or kStopped for a stop), overwritten from its start and cut
// to the new length at the end, with the part of its old text that the new one overwrites
// kept and written back when the write fails or a stop cuts it short (kStopped); step
// Restore when that fails too, or when the file could be written but not read, so that its
// old text was not kept. Changed when the name no longer holds the file the choice was
// made on.
[[nodiscard]] Attempt writeInPlace(const RewriteTarget& target, const QByteArray& content, int waitMs);

}  // namespace platform
