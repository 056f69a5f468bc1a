#pragma once

#include <QString>

#include <cstdint>

// The end of the print tasks: the listing goes whole into file (truncated first) when
// one is named, then to the log at info level under the task's tag. A file that cannot
// be opened or written is logged as an error with the reason and fails the task (20: the
// file asked for is not there); the listing still reaches the log. A stop that ends the
// write (or the wait for the file's turn) gives the interrupted code and logs no listing.
// 0, 20 or 30.
[[nodiscard]] int printListing(const QString& tag, std::uint64_t taskId, const QString& file, const QString& listing);
// The same, where the log gets its own form of the listing (names shown readably).
[[nodiscard]] int printListing(const QString& tag, std::uint64_t taskId, const QString& file, const QString& listing,
                  const QString& logged);
