#pragma once

// The PowerShell filter every script writes its JSON answer through, placed in each script's text before the
// answer: every character beyond ASCII becomes a \uXXXX escape (a UTF-16 unit each, so a pair stays a pair),
// and the answer reads the same whatever code page the console writes it in. Windows PowerShell 5.1 may keep
// the writer of the console's start-up code page (850 on a Brazilian Windows) whatever the script sets later.
// No double quotes: the telemetry scripts go to -Command on the command line.
#define VYN_ASCII_JSON_FILTER                                                                                  \
    "\nfilter ConvertTo-VynAsciiJson { [regex]::Replace([string]$_, '[^\\x00-\\x7F]', "                      \
    "{ param($found) '\\u{0:x4}' -f [int][char]$found.Value }) }\n"
