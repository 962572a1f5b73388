#include "servicefakes.h"

#include "platform/platformerror.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

void HookCanvas::TextOut(int x, int y, std::string_view cp852)
{
    if (beforeDraw)
        beforeDraw();
    RecordingCanvas::TextOut(x, y, cp852);
}

QStringList FakePrinter::Printers() { return {u"Fake"_s}; }

void FakePrinter::Refresh() { calls.push_back("Refresh"); }

void FakePrinter::BeginDoc()
{
    calls.push_back("BeginDoc");
    if (failBeginDoc)
        throw PlatformError("no printer is installed");
    if (printing_)
        throw PlatformError("a document is open already");
    printing_ = true;
    canvas.ops.clear();
    sheetStarts_ = {0};
}

void FakePrinter::NewPage()
{
    calls.push_back("NewPage");
    if (failNewPage)
        throw PlatformError("cannot start a sheet");
    if (!printing_)
        throw PlatformError("no document is open");
    sheetStarts_.push_back(canvas.ops.size());
}

void FakePrinter::EndDoc()
{
    calls.push_back("EndDoc");
    if (failEndDoc)
        throw PlatformError("the print server refused the job");
    printing_ = false;
}

void FakePrinter::Abort()
{
    calls.push_back("Abort");
    printing_ = false;
}

int FakePrinter::PageHeight()
{
    if (failPageHeight)
        throw PlatformError("the printer went away");
    return pageHeight;
}

std::vector<std::vector<std::string>> FakePrinter::Sheets() const
{
    std::vector<std::vector<std::string>> sheets;
    for (std::size_t s = 0; s < sheetStarts_.size(); ++s) {
        const std::size_t end =
            s + 1 < sheetStarts_.size() ? sheetStarts_[s + 1] : canvas.ops.size();
        sheets.emplace_back();
        for (std::size_t i = sheetStarts_[s]; i < end; ++i)
            sheets.back().push_back(canvas.ops[i].text);
    }
    return sheets;
}

std::vector<std::vector<int>> FakePrinter::SheetRows() const
{
    std::vector<std::vector<int>> sheets;
    for (std::size_t s = 0; s < sheetStarts_.size(); ++s) {
        const std::size_t end =
            s + 1 < sheetStarts_.size() ? sheetStarts_[s + 1] : canvas.ops.size();
        sheets.emplace_back();
        for (std::size_t i = sheetStarts_[s]; i < end; ++i)
            sheets.back().push_back(canvas.ops[i].y);
    }
    return sheets;
}

void FakeHost::SetPaused(int value)
{
    paused = value;
    ShowTrayState();
}

void FakeHost::SetTrayImage(int index)
{
    tray = index;
    trayImages.push_back(index);
}

void FakeHost::ShowTrayState() { SetTrayImage(paused ? 1 : 0); }

void FakeHost::ProcessMessages()
{
    ++processed;
    if (onProcess)
        onProcess(processed);
}

FakeGrid::FakeGrid() : rows{{"Súbor", u"kB"_s}} {}

void FakeGrid::SetRowCount(int count)
{
    if (count < 1)
        throw std::logic_error("the header row cannot go");
    rows.resize(std::size_t(count));
}

void FakeGrid::SetRow(int row, const std::string &name, const QString &size)
{
    rows.at(std::size_t(row)) = {name, size};
}

std::vector<std::string> FakeGrid::Names() const
{
    std::vector<std::string> names;
    for (std::size_t r = 1; r < rows.size(); ++r)
        names.push_back(rows[r].name);
    return names;
}

int FakeTimer::Start(int intervalMs)
{
    intervals.push_back(intervalMs);
    return refuse ? 0 : nextId++;
}

MsgAnswer FakeMessages::Show(const QString &text, const QString &caption, MsgButtons buttons,
                             MsgIcon icon)
{
    shown.push_back({text, caption, buttons, icon});
    if (!answers.empty()) {
        const MsgAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
}

TempDir::TempDir()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velotyp-service-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string &path, const std::string &contents)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << contents;
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }
    AgeFile(path);
}

void AgeFile(const std::string &path, int secondsAgo)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {now, {now.tv_sec - secondsAgo, now.tv_nsec}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot date " + path);
}

std::string ReadWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

Writer::Writer(const std::string &path)
{
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
        throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        close(release[1]);
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        const char state = fd >= 0 ? '1' : '0';
        if (write(ready[1], &state, 1) != 1)
            _exit(1);
        char c;
        while (read(release[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char state = '0';
    const bool told = read(ready[0], &state, 1) == 1;
    close(ready[0]);
    if (pid_ < 0 || !told || state != '1') {
        Release();
        throw std::runtime_error("the writer could not open " + path);
    }
}

Writer::~Writer() { Release(); }

void Writer::Release()
{
    if (release_ >= 0) {
        close(release_);
        release_ = -1;
    }
    if (pid_ > 0) {
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}
