// Why a file in a folder cannot be written, in the system's own words for the
// user: a read-only file system, no permission, a full disk. For a writer that
// only learnt that it failed (Qt's settings report no system error).
#pragma once

#include <QString>

namespace appcommon {

// The reason found for `path` (a file, existing or not), or a general one.
QString writeFailureReason(const QString& path);

}  // namespace appcommon
