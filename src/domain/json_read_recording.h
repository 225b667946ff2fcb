#pragma once

// The values read while a json::KeyReadRecording is open, for the comparer of the scripts' answers.

#include <QStringList>

namespace vyn::json {

// Every read of `member` since the open KeyReadRecording began, in the order made: "key=value", the value as
// compact JSON when it is a text, number, truth value or null, "[N]" for a list of N and "{}" for an object,
// "missing" when absent. Empty while none is open.
QStringList recordedReads();

} // namespace vyn::json
