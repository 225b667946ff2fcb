#pragma once

#include <QString>

namespace vyn {

// The words of the errors a PowerShell script wrote on standard error, without PowerShell's machinery around
// them, for a failure message.
//
// Run non-interactive with its error stream captured, PowerShell writes its error records in one of two
// forms: as CLIXML ("#< CLIXML" and an <Objs> document, under -EncodedCommand) or as plain text (under
// -File). Of a CLIXML document only the Error records count (warnings, progress and verbose records are
// dropped), their "_xHHHH_" escapes decoded. In both forms terminal colour codes are removed, the script's own
// progress lines ("VYN_PROGRESS:...") are dropped, and so is the frame of PowerShell's error views: the
// command name before the message ("Get-CimInstance : " and "Get-CimInstance: "), the position lines of
// Windows PowerShell ("At line:1 char:1", "+ ...", "    + CategoryInfo ...") and the source block of
// PowerShell 7 ("Line |", "   3 | ...", "     | ~~~", with the message's own "     | " prefix removed).
//
// Yields the remaining lines, each trimmed, empty ones dropped, joined by line breaks; an empty text when
// nothing but machinery was written.
QString scriptErrorText(const QString &standardError);

} // namespace vyn
