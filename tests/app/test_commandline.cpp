// The program's command line: the help and the version print and end, and
// anything else is refused before the program takes its lock or looks at a
// folder.

#include "app/commandline.h"
#include "tempdir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One command-line case: the arguments after the program name and the request ReadCommandLine must
// return for them.
struct LineCase {
    const char *name;
    std::vector<const char *> args;
    StartRequest request;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

// The order of arguments matters: help wins over version when both are valid, but an error met
// first stays an error.
const LineCase kLines[] = {
    {"NoArgumentsStart", {}, StartRequest::Run},
    {"HelpPrintsTheUsage", {"--help"}, StartRequest::Help},
    {"ShortHelpPrintsTheUsage", {"-h"}, StartRequest::Help},
    {"VersionPrintsTheVersion", {"--version"}, StartRequest::Version},
    {"HelpWinsOverTheVersion", {"--version", "--help"}, StartRequest::Help},
    {"AnUnknownOptionIsAnError", {"--hepl"}, StartRequest::Error},
    {"AQtOptionIsAnErrorToo", {"-platform"}, StartRequest::Error},
    {"AFileNameIsAnError", {"LIST1.PRN"}, StartRequest::Error},
    {"AnEmptyArgumentIsAnError", {""}, StartRequest::Error},
    {"AnErrorBeforeTheHelpStaysAnError", {"--bogus", "--help"}, StartRequest::Error},
};

class CommandLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLines, AskForWhatTheyName)
{
    const LineCase &c = GetParam();
    // argv[0] is the program name, as on a real command line, so the cases list only the
    // arguments.
    std::vector<const char *> argv{"velotyp"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine line = ReadCommandLine(int(argv.size()), argv.data());
    EXPECT_EQ(line.request, c.request);
    // An error text must be present exactly when the request is Error, and empty otherwise.
    EXPECT_EQ(line.error.isEmpty(), c.request != StartRequest::Error);
}

// Each instance is named after its case, so the names must be valid gtest test names.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLines, ::testing::ValuesIn(kLines),
                         [](const auto &info) { return std::string(info.param.name); });

// The program itself, in a folder holding a printout it would otherwise claim
// and print at its first tick.
struct RunCase {
    const char *name;
    const char *arg;
    // 0 for help and version, 2 for a refused option.
    int exitCode;
    const char *stdoutHas; // empty: nothing on standard output
    const char *stderrHas;
};

void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

const RunCase kRuns[] = {
    {"HelpPrintsAndEnds", "--help", 0, "Použitie: velotyp", ""},
    {"VersionPrintsAndEnds", "--version", 0, "velotyp " VELOTYP_VERSION, ""},
    {"AnUnknownOptionEndsWithAnError", "--prnit", 2, "", "neznáma voľba --prnit"},
};

class ProgramRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(ProgramRuns, WithoutTouchingTheFolder)
{
    const RunCase &c = GetParam();
    TempDir folder;
    // A printout in the working folder: a program that started instead of ending would claim it.
    const std::string printout = folder.Path() + "/LIST1.PRN";
    WriteOldFile(printout, "never printed\r\n");

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program run without a display; the runtime folder is pointed
    // into the temporary folder so nothing lands outside it.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, QString::fromStdString(folder.Path()));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(folder.Path()));
    program.start(QString::fromUtf8(VELOTYP_EXE), {QString::fromUtf8(c.arg)});
    // Ten seconds; a program that went on to its main loop would still be running, and the test
    // stops here.
    ASSERT_TRUE(program.waitForFinished(10000)) << "still running: it started instead";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exitCode);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // An empty stdoutHas means standard output must be empty.
    if (*c.stdoutHas)
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.stdoutHas))) << out.toStdString();
    else
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.stderrHas))) << err.toStdString();
    // The printout still being in place shows that the program never claimed it.
    EXPECT_TRUE(Exists(printout)) << "the printout was claimed";
}

// Named by case, like the command-line cases.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramRuns, ::testing::ValuesIn(kRuns),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
