#pragma once

// Free-text log lines, each with a time stamp and the process's name and id.
// Until a log file is opened they go to standard error; once one is, they go
// to the file, and to standard error as well only when the log is verbose.
// Tests install a capture to read the lines (the message alone, without
// stamp); while a capture is installed nothing is written anywhere else.

#include "Platform/Foundation/Format.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

void NSLogMessage(const std::string& message);

template <typename... Args> void NSLog(std::string_view format, const Args&... args)
{
    NSLogMessage(stringWithFormat(format, args...));
}

// A line for the verbose log only (whole message bodies and the like):
// nothing is formatted or written otherwise.
template <typename... Args> void NSLogVerbose(std::string_view format, const Args&... args);

// nullptr removes the capture.
void NSLogSetCapture(std::function<void(const std::string&)> capture);

// Writes the line where the log goes, past any capture (for a capture that
// looks at lines and lets them through).
void NSLogWriteLine(const std::string& message);

// Opens `folder`/`name` for the log: the folder is made owner-only (0700),
// the file owner-only (0600). Only a regular file of the user's with no other
// name is appended to, in the folder itself (a link in the folder's or the
// file's place is never followed), and nothing at the path is waited on: a
// name whose removal loses nothing (a named pipe, a socket, a device, one of
// a file's several names) is taken back for a new file, which says so; any
// other thing there (a folder, a link, another user's file) is left as it is.
// Once the file would grow past `maxBytes` it is
// moved to the same name with ".1" (replacing the one before) and a new one
// begun, so the log never holds much more than twice that. A file that
// cannot be moved is kept and appended to (the log says so once), and the
// move is tried again each time it has grown by `maxBytes`. The log goes on
// in the open file only while its path still names it: a file removed or
// replaced is begun again at the path (the folder made again if need be),
// and while nothing can be opened there (a folder or a link in its place)
// the lines go to standard error, which is told so once; what is in the
// path's place is never moved aside. The path is looked at every
// kNSLogLinesBetweenLooks lines, and at the first line once
// kNSLogSecondsBetweenLooks have passed since the last look: the lines
// between a removal and its look go to the removed file. False, with the
// reason in `error`, when the file cannot be opened; the log then stays
// where it was.
bool NSLogOpenFile(
    const std::string& folder, const std::string& name, size_t maxBytes = 4u << 20, std::string* error = nullptr);
inline constexpr size_t kNSLogLinesBetweenLooks = 64;
inline constexpr double kNSLogSecondsBetweenLooks = 1.0;
// Back to standard error alone.
void NSLogCloseFile();
// The open log file's path, or "".
std::string NSLogFilePath();

// Verbose: the lines also go to standard error while a file is open, and
// NSLogVerbose lines are written.
void NSLogSetVerbose(bool verbose);
bool NSLogIsVerbose();

template <typename... Args> void NSLogVerbose(std::string_view format, const Args&... args)
{
    if (NSLogIsVerbose())
        NSLogMessage(stringWithFormat(format, args...));
}
