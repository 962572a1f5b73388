#pragma once

#include "platform/printresult.h"

#include <QString>

#include <string>

class Printer;
struct FileIdentity;
class ServiceHost;

// Prints one file on the printer's current printer and returns its print
// result code. pageCaptionFormat holds one "%i" for the sheet number; "%%"
// stands for a percent sign. A failure while the printer document is being begun is not
// turned into a result: it reaches the caller as PlatformError.
// When printed is given and the file was opened, it receives the identity of
// the file as it was opened, so the caller can tell whether it changed since.
int PrintFile(ServiceHost &host, Printer &printer, const std::string &fileName,
              const QString &pageCaptionFormat, FileIdentity *printed = nullptr);
