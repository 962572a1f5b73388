#pragma once

// What the printing tests share: their private CUPS server, the jobs its
// capture queue stored, and the PDF tools that read them back.

#include <QString>
#include <QStringList>

#include <chrono>

struct CommandResult {
    int exitCode = -1; // -1 when the program could not run or was killed
    QString out;
    QString err;
};

// Runs a program and waits for it (at most timeout).
CommandResult RunProgram(const QString &program, const QStringList &arguments,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The test program's private CUPS server (tests/e2e/cupsd.sh): the one CTest
// started for it (VELOTYP_TEST_CUPSD names its folder), else one started here.
// CUPS_SERVER points at it before libcups is first used.
class TestServer {
public:
    static void Attach(); // from main(), before the tests run
    static void Detach(); // stops a server started by Attach
    static QString Folder();
    static QString JobFolder() { return Folder() + QStringLiteral("/jobs"); }
    static bool Stop();
    static bool Start();
    // Kills the server with SIGKILL and starts it again on what it left on
    // disk (cupsd.sh crash).
    static bool Crash();
    // lpadmin, cupsreject ... against the server; true on exit status 0.
    static bool Admin(const QString &program, const QStringList &arguments);
    // Adds a raw queue whose jobs the capture backend stores in folder.
    static bool AddCaptureQueue(const QString &name, const QString &folder);
};

// A job the capture queue stored: waits until its PDF is complete.
struct CapturedJob {
    bool found = false;
    QString pdf;
    QString title;
    QString options;
};
CapturedJob WaitForJob(const QString &jobFolder, int jobId,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
// The ids of the jobs in a capture folder so far.
QList<int> JobIds(const QString &jobFolder);
// The same once there are at least count of them, or the timeout has passed.
QList<int> WaitForJobIds(const QString &jobFolder, int count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

// pdfinfo and pdftotext.
int PdfPages(const QString &pdf);
QString PdfPageSize(const QString &pdf); // pdfinfo's "Page size", e.g. "595 x 842 pts (A4)"
QString PdfTitle(const QString &pdf);
QString PdfText(const QString &pdf, int page);

// A fresh private TMPDIR for the process, so tests can see that nothing is
// left behind in it.
QString PrivateTempDir();

// The main of a test program that prints on the private server: attaches it
// (before the private TMPDIR, which the server's backend user cannot reach),
// runs the tests and leaves nothing behind in the private TMPDIR.
int RunOnTestServer(int argc, char **argv);
