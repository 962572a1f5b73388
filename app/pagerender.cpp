/*
 * Draws single preview pages and counts pages by running the real print job on a PageImagePrinter,
 * with a host whose Closing() ends the job early. RenderPage keeps the one sheet whose number
 * matches the page, numbering sheets from the nearest recorded sheet start. CountPages runs the
 * job to the end and records where the sheets start. PageRender owns a thread that serves the
 * latest requested page first and counts the pages once when no page is waiting. Both kinds of run
 * share the recorded starts, and the stop flag both ends a running job through the host and
 * suppresses the callbacks.
 */
#include "app/pagerender.h"

#include "paint/pageimageprinter.h"
#include "platform/printresult.h"
#include "service/printjob.h"
#include "service/servicehost.h"

#include <exception>

namespace {

// A host that never pauses and ends the job once it has gone past the last
// page wanted, or when the preview closes.
class RenderHost : public ServiceHost {
public:
    RenderHost(const PageImagePrinter &printer, unsigned last, const std::atomic<bool> &stop)
        : printer_(printer), last_(last), stop_(stop)
    {
    }
    PauseState IsPaused() override { return PauseState::Running; }
    void SetPaused(PauseState) override {}
    // Polled by the job. Once Sheets() exceeds last, for example 4 with last 3, the flag latches
    // and every later poll asks the job to close; last 0 never latches, leaving only stop.
    bool Closing() override
    {
        if (last_ != 0 && printer_.Sheets() > last_)
            pastLast = true;
        return pastLast || stop_.load();
    }
    TrayImageId TrayImage() override { return TrayImageId::Running; }
    void SetTrayImage(TrayImageId) override {}
    void ShowTrayState() override {}
    void SetStatusCaption(const QString &) override {}
    void ProcessMessages() override {}
    void Sleep(int) override {}

    // Public so RunJob can tell a close it asked for from one raised by the stop flag.
    bool pastLast = false;

private:
    const PageImagePrinter &printer_;
    unsigned last_;
    const std::atomic<bool> &stop_;
};

// Runs the job up to page last (0: to the end); the job's result, with a stop
// after the last page counted as printed.
int RunJob(PageImagePrinter &printer, const std::string &fileName, const PageSetup &setup,
           unsigned last, const std::atomic<bool> &stop, SheetResume *resume)
{
    RenderHost host(printer, last, stop);
    int result;
    try {
        result = PrintFile(host, printer, fileName, QStringLiteral("strana %i"), nullptr, resume,
                           setup.route ? setup.route->entries : nullptr);
    } catch (const std::exception &) {
        // An exception from the job becomes kPrintFailed instead of leaving the drawing thread.
        return kPrintFailed;
    }
    // An abort caused only by passing the last wanted page is a normal end; if stop is raised too,
    // the abort stands, so a cancelled render never reports success.
    if (result == kAborted && host.pastLast && !stop.load())
        return kPrinted;
    return result;
}

} // namespace

QImage RenderPage(const std::string &fileName, int dpi, const PageSetup &setup, unsigned page,
                  const std::atomic<bool> &stop, unsigned *sheets, int *result,
                  std::vector<SheetStart> *starts)
{
    // The nearest sheet start at or before the page; the printer's sheets
    // are then numbered from there.
    const SheetStart *from = nullptr;
    if (starts)
        for (const SheetStart &start : *starts)
            if (start.sheet <= page && (!from || start.sheet > from->sheet))
                from = &start;
    // The printer numbers its sheets from the chosen start. For example, with starts at sheets 1,
    // 5 and 9, page 7 picks sheet 5, so before is 4 and the printer's sheet 3 is page 7.
    const unsigned before = from ? from->sheet - 1 : 0;
    std::vector<SheetStart> found;
    // When resuming from a start, nothing is recorded; when running from the beginning, the starts
    // met on the way go into found.
    SheetResume resume{from ? nullptr : &found, from};

    QImage image;
    PageImagePrinter printer(
        dpi, setup.sheet, [&](unsigned, const QImage &done) { image = done; },
        [page, before](unsigned sheet) { return sheet + before == page; });
    // page - before is the printer's own number for the wanted sheet (3 above), so the job ends
    // just after it.
    const int r = RunJob(printer, fileName, setup, page - before, stop, &resume);
    // Clearing starts leaves the repeated call no start to resume from, so it runs from the
    // beginning and recurses at most once.
    if (from && !resume.resumed) {
        // The file changed since its sheets were noted: from its beginning.
        starts->clear();
        return RenderPage(fileName, dpi, setup, page, stop, sheets, result, starts);
    }
    // Only a run from the beginning fills found, and it replaces the stored starts only when it
    // noted more of them.
    if (starts && found.size() > starts->size())
        *starts = std::move(found);
    if (sheets)
        *sheets = printer.Sheets() + before;
    if (result)
        *result = r;
    // A page past the end lets the job finish as kPrinted without any sheet matching, so the
    // caller gets a null image with kPrinted.
    return r == kPrinted ? image : QImage();
}

unsigned CountPages(const std::string &fileName, int dpi, const PageSetup &setup,
                    const std::atomic<bool> &stop, int *result, std::vector<SheetStart> *starts)
{
    // With no page callback, no sheet is kept as an image.
    PageImagePrinter printer(dpi, setup.sheet, {});
    std::vector<SheetStart> found;
    SheetResume resume{&found, nullptr};
    const int r = RunJob(printer, fileName, setup, 0, stop, &resume);
    // Starts are stored only from a complete run, so a stopped or failed count leaves the earlier
    // ones in place.
    if (starts && r == kPrinted)
        *starts = std::move(found);
    if (result)
        *result = r;
    return r == kPrinted ? printer.Sheets() : 0;
}

// wanted_ starts at 1 so the first page is drawn before the count. thread_ is the last member, so
// every other member is initialised before Run starts.
PageRender::PageRender(std::string fileName, int dpi, PageSetup setup, PageDone pageDone,
                       Counted counted)
    : fileName_(std::move(fileName)), dpi_(dpi), setup_(std::move(setup)),
      pageDone_(std::move(pageDone)), counted_(std::move(counted)), wanted_(1),
      thread_([this] { Run(); })
{
}

PageRender::~PageRender()
{
    // Raising stop_ ends a running job through its host and makes Run return at its next wait; the
    // join keeps any callback from outliving the object.
    stop_ = true;
    wake_.notify_all();
    thread_.join();
}

void PageRender::Request(unsigned page)
{
    {
        const std::lock_guard lock(mutex_);
        // Overwrites a page Run has not yet taken, so only the latest request gets drawn.
        wanted_ = page;
    }
    wake_.notify_all();
}

void PageRender::Run()
{
    for (;;) {
        unsigned page = 0;
        bool count = false;
        {
            std::unique_lock lock(mutex_);
            // Wakes for a stop, a waiting page, or the count still owed.
            wake_.wait(lock, [this] { return stop_ || wanted_ != 0 || !countDone_; });
            if (stop_)
                return;
            // A waiting page always goes before the count. A page requested while the count runs
            // waits until the count finishes.
            if (wanted_ != 0) {
                page = wanted_;
                wanted_ = 0;
            } else {
                count = true;
                // Marked done before counting, so the count runs once per object, even when it
                // fails or is stopped.
                countDone_ = true;
            }
        }
        int result = kPrinted;
        if (count) {
            const unsigned pages = CountPages(fileName_, dpi_, setup_, stop_, &result, &starts_);
            // The results of a stopped run are dropped without a callback.
            if (!stop_)
                counted_(pages, result);
        } else {
            const QImage image =
                RenderPage(fileName_, dpi_, setup_, page, stop_, nullptr, &result, &starts_);
            if (!stop_)
                pageDone_(page, image, result);
        }
    }
}
