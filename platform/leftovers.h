#pragma once

// What a job killed in its middle leaves behind: its spool folder in the
// temporary folder and a half-written PDF in the PDF printer's folder. Both
// names carry the id of the process that made them, so that the next start can
// tell a dead job's files from those of a job still running (velotyp-print may
// run beside the main program).

#include <QString>

// The QTemporaryDir template of a job's spool folder.
QString SpoolFolderTemplate();

// Removes the spool folders and PDF part files of processes that no longer
// run, owned by this user; returns how many entries went.
int RemoveLeftovers(const QString &tempFolder, const QString &pdfFolder);
