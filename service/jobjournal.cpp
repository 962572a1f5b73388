/*
 * Keeps the record of one job in flight as a text file in a hidden folder. The file holds a "job"
 * line, then one line per field with a key, a tab and an escaped value, then an "end" line.
 * WriteJobIntent replaces the whole file through a temporary, and ReadJobIntent accepts it only
 * when both framing lines and all 14 counted fields are there. DropJobIntent deletes it and syncs
 * the folder. NewJobMark makes the random mark that is sent with a job.
 */
#include "service/jobjournal.h"

#include "platform/durablefiles.h"
#include "platform/files.h"

#include <QRandomGenerator>

#include <cstdlib>
#include <vector>

namespace {

constexpr char kJournalName[] = ".claiming";
// The first line: a record cut short by a crash lacks the last line instead.
constexpr char kFirstLine[] = "job";
constexpr char kLastLine[] = "end";

// Keeps only lines ended by a newline: "job\nend" gives just "job", so the record lacks its last
// line and is refused.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string::npos)
            break; // a torn last line
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    return lines;
}

bool ParseNumber(const std::string &text, long long *value)
{
    // At most 19 characters, the digit count of the largest long long.
    if (text.empty() || text.size() > 19)
        return false;
    char *end = nullptr;
    *value = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be consumed and the value must not be negative: "12x" and "-5" both
    // fail.
    return end && *end == '\0' && *value >= 0;
}

} // namespace

std::string JobJournalPath(const std::string &hiddenFolder)
{
    return hiddenFolder + "/" + kJournalName;
}

std::string NewJobMark()
{
    // 128 random bits, no two jobs of any run or machine alike. Written in
    // the letters a to p: a print server takes a value of digits alone for a
    // number, and would no longer hand it back as the text it was.
    std::string mark;
    QRandomGenerator &random = *QRandomGenerator::system();
    // Two 64-bit draws, each written low nibble first as 16 letters where 0 is 'a' and 15 is 'p';
    // a nibble of 11 gives 'l'. That makes 32 letters in all.
    for (int half = 0; half < 2; ++half) {
        quint64 bits = random.generate64();
        for (int i = 0; i < 16; ++i, bits >>= 4)
            mark += char('a' + (bits & 0xf));
    }
    return mark;
}

std::string JobIntentText(const JobIntent &j)
{
    const auto field = [](const char *key, const std::string &value) {
        // Each value is escaped with EscapeHistoryField and unescaped when parsed.
        return std::string(key) + '\t' + EscapeHistoryField(value) + '\n';
    };
    std::string text = std::string(kFirstLine) + '\n';
    text += field("queued", j.queuedName);
    text += field("device", std::to_string(j.opened.device));
    text += field("inode", std::to_string(j.opened.inode));
    text += field("end", std::to_string(j.end));
    text += field("sum", j.sum.toHex().toStdString());
    text += field("pages", std::to_string(j.pages));
    text += field("result", HistoryResultWord(j.why));
    text += field("printer", j.printer);
    text += field("mark", j.mark);
    text += field("accepted", j.accepted ? "1" : "0");
    text += field("job", std::to_string(j.jobId));
    text += field("pdf", j.pdfPath);
    text += field("output", j.outputFolder);
    text += field("output-device", std::to_string(j.output.device));
    text += field("output-inode", std::to_string(j.output.inode));
    return text + kLastLine + '\n';
}

bool ParseJobIntent(const std::string &text, JobIntent *intent)
{
    const std::vector<std::string> lines = Lines(text);
    // A torn record lacks its "end" line and is refused whole.
    if (lines.size() < 2 || lines.front() != kFirstLine || lines.back() != kLastLine)
        return false;
    JobIntent j;
    int seen = 0;
    // Only the field lines between the first and last lines are read.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::size_t tab = lines[i].find('\t');
        if (tab == std::string::npos)
            return false;
        const std::string key = lines[i].substr(0, tab);
        const std::string value = UnescapeHistoryField(lines[i].substr(tab + 1));
        long long n = 0;
        // Every value is tried as a number, but only numeric keys use it; a numeric key with a
        // value that is not a number falls through to the final branch and fails the parse.
        const bool number = ParseNumber(value, &n);
        if (key == "queued")
            j.queuedName = value;
        else if (key == "device" && number)
            j.opened.device = dev_t(n);
        else if (key == "inode" && number)
            j.opened.inode = ino_t(n);
        else if (key == "end" && number)
            j.end = off_t(n);
        else if (key == "sum")
            j.sum = QByteArray::fromHex(QByteArray::fromStdString(value));
        else if (key == "pages" && number)
            j.pages = unsigned(n);
        else if (key == "result")
            j.why = value == HistoryResultWord(HistoryResult::Changed) ? HistoryResult::Changed
                                                                       : HistoryResult::Printed;
        else if (key == "printer")
            j.printer = value;
        else if (key == "mark") {
            // Not counted: a record of an older run has none.
            j.mark = value;
            // Skips the count, so a record without a mark still reaches 14.
            continue;
        } else if (key == "accepted")
            j.accepted = value == "1";
        else if (key == "job" && number)
            j.jobId = int(n);
        else if (key == "pdf")
            j.pdfPath = value;
        else if (key == "output")
            j.outputFolder = value;
        else if (key == "output-device" && number)
            j.output.device = dev_t(n);
        else if (key == "output-inode" && number)
            j.output.inode = ino_t(n);
        else
            return false;
        ++seen;
    }
    // The 14 counted keys are every key but mark; the queued name must be set and the inode
    // nonzero.
    if (seen != 14 || j.queuedName.empty() || j.opened.inode == 0)
        return false;
    *intent = std::move(j);
    return true;
}

bool WriteJobIntent(const std::string &hiddenFolder, const JobIntent &intent)
{
    const std::string path = JobJournalPath(hiddenFolder);
    // The old record stays whole until the new one replaces it.
    return ReplaceThroughTemporary(path, path + ".new", JobIntentText(intent));
}

bool ReadJobIntent(const std::string &hiddenFolder, JobIntent *intent)
{
    return ParseJobIntent(ReadFileNoFollow(JobJournalPath(hiddenFolder)), intent);
}

void DropJobIntent(const std::string &hiddenFolder)
{
    // The folder is synced only after a successful delete, so the removal is on disk before the
    // call returns.
    if (DeleteFileAt(JobJournalPath(hiddenFolder)) == 0)
        SyncFolder(hiddenFolder);
}
