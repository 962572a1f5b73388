#pragma once

// The files of the built-in printer "PDF": where they go, what they are called,
// and how a PDF appears there only once it is complete.

#include <QString>

#include <memory>

class QFile;
class QIODevice;

// The name of the PDF for a job titled with the print file's path: its base
// name with the extension replaced by ".pdf" (LIST1.PRN gives LIST1.pdf).
QString PdfNameFor(const QString &title);

// A PDF being written: a file of its own, under a hidden temporary name in the
// folder of its destination, that becomes visible under its final name only once
// it is complete and on disk. Dropped unpublished, the temporary file goes.
class PdfOutputFile {
public:
    PdfOutputFile();
    ~PdfOutputFile();
    Q_DISABLE_COPY_MOVE(PdfOutputFile)

    // Opens a temporary file in folder, creating the folder when createFolder
    // is set. False with *error set on failure.
    bool Open(const QString &folder, bool createFolder, QString *error);
    // The open file to write the document into.
    QIODevice *Device() const;
    // Its hidden temporary name; empty once published or discarded.
    QString TempPath() const { return tempPath_; }

    // Closes the file and gives it the name fileName in its folder, or, when
    // that exists, fileName's base with "-2", "-3", ... appended: an existing
    // file is never replaced. Returns the path given, empty with *error set on
    // failure.
    QString PublishBeside(const QString &fileName, QString *error);
    // Closes the file and puts it in the place of path, replacing what is
    // there. False with *error set on failure.
    bool PublishAs(const QString &path, QString *error);
    // Closes and removes the temporary file.
    void Discard();

private:
    std::unique_ptr<QFile> file_;
    QString folder_;
    QString tempPath_;
    bool Finish(QString *error);
};
