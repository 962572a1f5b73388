/*
 * Supports the printing tests. It runs external programs under a timeout with QProcess, drives a
 * private CUPS server through the script VELOTYP_CUPSD_SH, waits for job-N.pdf files with their
 * .title and .options beside them in a capture folder, and reads PDFs back with pdfinfo and
 * pdftotext. TestServer keeps its state in file-level globals: Attach sets g_folder, which every
 * later call uses, and records whether it started the server itself, which decides whether Detach
 * stops it. RunOnTestServer fixes the order: attach, private TMPDIR, application, tests, detach,
 * then removal of the private TMPDIR.
 */
#include "printingsupport.h"

#include "skipexit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Empty until Attach runs, and every script call passes it as the server's folder.
QString g_folder;
bool g_ownServer = false;
// Set only when Attach makes its own server. Detach resets it, which destroys the QTemporaryDir.
std::unique_ptr<QTemporaryDir> g_ownFolder;

QString Script() { return QStringLiteral(VELOTYP_CUPSD_SH); }

QString PdfInfoField(const QString &pdf, const QString &field)
{
    const CommandResult info = RunProgram(u"pdfinfo"_s, {pdf});
    // The pattern is matched line by line. For example, the line "Pages:          3" yields "3".
    const QRegularExpression line(u"^"_s + field + u":\\s*(.*)$"_s,
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(info.out);
    // A missing field, or a pdfinfo that failed to run, gives an empty string, which PdfPages
    // turns into -1.
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

} // namespace

CommandResult RunProgram(const QString &program, const QStringList &arguments,
                         std::chrono::milliseconds timeout)
{
    QProcess process;
    process.start(program, arguments);
    CommandResult result;
    if (!process.waitForStarted()) {
        result.err = process.errorString();
        return result;
    }
    // Closing stdin means a program that reads input sees end of file instead of waiting until the
    // timeout.
    process.closeWriteChannel();
    // On timeout the process is killed and reaped, and exitCode stays -1.
    if (!process.waitForFinished(int(timeout.count()))) {
        process.kill();
        process.waitForFinished();
        result.err = u"timed out"_s;
        return result;
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    // A crash leaves exitCode at -1, so the callers' checks for 0 count it as a failure.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

void TestServer::Attach()
{
    // Clears the environment's default destinations so they cannot change which printer the tests
    // see.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    g_folder = qEnvironmentVariable("VELOTYP_TEST_CUPSD");
    if (g_folder.isEmpty()) {
        // Run by hand, outside CTest's fixture.
        g_ownFolder =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/velotyp-cupsd-XXXXXX"_s);
        g_folder = g_ownFolder->path();
        g_ownServer = true;
        // The tests cannot run without a server, so this stops the whole program.
        if (!Start())
            std::abort();
    }
    // Set in both cases, so libcups talks to the socket in the server's folder.
    qputenv("CUPS_SERVER", QFile::encodeName(g_folder + u"/cups.sock"_s));
}

void TestServer::Detach()
{
    // A server that CTest started is left running for its fixture to stop.
    if (g_ownServer)
        Stop();
    g_ownFolder.reset();
}

QString TestServer::Folder() { return g_folder; }

bool TestServer::Stop() { return RunProgram(Script(), {u"stop"_s, g_folder}).exitCode == 0; }

bool TestServer::Start()
{
    const CommandResult started = RunProgram(Script(), {u"start"_s, g_folder});
    if (started.exitCode != 0)
        qWarning("cupsd.sh start failed: %s", qPrintable(started.err));
    return started.exitCode == 0;
}

bool TestServer::Crash()
{
    const CommandResult restarted = RunProgram(Script(), {u"crash"_s, g_folder});
    if (restarted.exitCode != 0)
        qWarning("cupsd.sh crash failed: %s", qPrintable(restarted.err));
    return restarted.exitCode == 0;
}

bool TestServer::Admin(const QString &program, const QStringList &arguments)
{
    const CommandResult result = RunProgram(program, arguments);
    if (result.exitCode != 0)
        qWarning("%s failed: %s", qPrintable(program), qPrintable(result.err));
    return result.exitCode == 0;
}

bool TestServer::AddCaptureQueue(const QString &name, const QString &folder)
{
    QDir().mkpath(folder);
    // The backend runs as another user when the server runs as root.
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
    // -E enables the queue and lets it accept jobs, -v selects the capture backend with its
    // folder, and -m raw asks for no filtering.
    return Admin(u"lpadmin"_s,
                 {u"-p"_s, name, u"-E"_s, u"-v"_s, u"capture:"_s + folder, u"-m"_s, u"raw"_s});
}

CapturedJob WaitForJob(const QString &jobFolder, int jobId, std::chrono::milliseconds timeout)
{
    CapturedJob job;
    const QString base = u"%1/job-%2"_s.arg(jobFolder).arg(jobId);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls every 20 ms until the PDF appears, and returns found false once the deadline has
    // passed. The title and options files are read afterwards; a missing one gives an empty
    // string.
    while (!QFileInfo::exists(base + u".pdf"_s)) {
        if (std::chrono::steady_clock::now() > deadline)
            return job;
        QThread::msleep(20);
    }
    job.found = true;
    job.pdf = base + u".pdf"_s;
    auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    };
    job.title = read(base + u".title"_s);
    job.options = read(base + u".options"_s);
    return job;
}

QList<int> JobIds(const QString &jobFolder)
{
    QList<int> ids;
    // Only names like job-12.pdf count, and the ids are sorted numerically.
    static const QRegularExpression name(u"^job-(\\d+)\\.pdf$"_s);
    for (const QString &entry : QDir(jobFolder).entryList(QDir::Files)) {
        const auto match = name.match(entry);
        if (match.hasMatch())
            ids << match.captured(1).toInt();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<int> WaitForJobIds(const QString &jobFolder, int count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QList<int> ids = JobIds(jobFolder);
    // At the deadline, returns whatever ids it has, which may be fewer than count.
    while (ids.size() < count && std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(20);
        ids = JobIds(jobFolder);
    }
    return ids;
}

int PdfPages(const QString &pdf)
{
    bool ok = false;
    const int pages = PdfInfoField(pdf, u"Pages"_s).toInt(&ok);
    return ok ? pages : -1;
}

QString PdfPageSize(const QString &pdf) { return PdfInfoField(pdf, u"Page size"_s); }

QString PdfTitle(const QString &pdf) { return PdfInfoField(pdf, u"Title"_s); }

QString PdfText(const QString &pdf, int page)
{
    const QString number = QString::number(page);
    // Giving the same page to -f and -l extracts that one page, and "-" sends the text to standard
    // output.
    return RunProgram(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, number, u"-l"_s, number, pdf, u"-"_s})
        .out;
}

QString PrivateTempDir()
{
    // Created once per process. Setting TMPDIR sends later temporary files, including those of
    // child programs, into it.
    static QString dir;
    if (dir.isEmpty()) {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/velotyp-test-tmp-XXXXXX";
        // mkdtemp fills in the XXXXXX of pattern in place, so pattern then holds the real path.
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir = QString::fromLocal8Bit(pattern);
        qputenv("TMPDIR", pattern);
    }
    return dir;
}

int RunOnTestServer(int argc, char **argv)
{
    // Attach must come before PrivateTempDir because its QTemporaryDir uses QDir::tempPath, which
    // follows TMPDIR. Done in this order, the server's folder stays out of the private folder.
    TestServer::Attach();
    PrivateTempDir();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = WithSkips(RUN_ALL_TESTS());
    TestServer::Detach();
    // Runs after Detach, so a server started here has stopped before its temporary files are
    // removed.
    QDir(PrivateTempDir()).removeRecursively();
    return result;
}
