#pragma once

// The folder the running program lies in, where the INI file and the PDF
// folder of a copy that is not installed live.

#include <QString>

#include <string>

// As QCoreApplication::applicationDirPath gives it, and also for a program
// that makes no application object (velotyp-print): the folder of the
// executable the system started, links resolved.
QString ProgramFolder();

// The path of the executable the system started, as bytes; empty when the
// system does not tell.
std::string ProgramPath();
