#pragma once

// Draws pages of a print file for the preview, one at a time, on a thread of
// its own so that the window never waits for the print job. A page is drawn
// by running the print job on a PageImagePrinter up to that page; the pages
// before it go onto single pixels, so only the page asked for takes memory.

#include "platform/pagelayout.h"
#include "service/printjob.h"
#include "settings/route.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What a file's job would lay it out with: its printer's sheet, and its
// route's settings (the settings table when there is none).
struct PageSetup {
    PageLayout sheet;
    std::optional<Route> route;
};

// Draws page (from 1) of fileName at dpi as setup lays it out; a null image when the file has no
// such page or cannot be read (result then says why, as a print result code).
// stop, when raised, ends the drawing early. sheets receives the pages the
// job went through.
// starts, when given, holds where the file's sheets begin as a job found
// them: the page is drawn from the nearest one before it rather than from the
// file's beginning, and they are noted there when none are yet.
QImage RenderPage(const std::string &fileName, int dpi, const PageSetup &setup, unsigned page,
                  const std::atomic<bool> &stop, unsigned *sheets = nullptr, int *result = nullptr,
                  std::vector<SheetStart> *starts = nullptr);

// The number of pages of fileName; 0 with result set when it cannot be read.
// starts, when given, receives where its sheets begin.
unsigned CountPages(const std::string &fileName, int dpi, const PageSetup &setup,
                    const std::atomic<bool> &stop, int *result = nullptr,
                    std::vector<SheetStart> *starts = nullptr);

class PageRender {
public:
    // Called on the drawing thread: hand the results on to the window's own.
    using PageDone = std::function<void(unsigned page, const QImage &image, int result)>;
    using Counted = std::function<void(unsigned pages, int result)>;

    PageRender(std::string fileName, int dpi, PageSetup setup, PageDone pageDone, Counted counted);
    ~PageRender();
    PageRender(const PageRender &) = delete;
    PageRender &operator=(const PageRender &) = delete;

    // Asks for a page; a page asked for before and not yet begun is dropped.
    // The first page is drawn before the pages are counted.
    void Request(unsigned page);

private:
    void Run();

    const std::string fileName_;
    const int dpi_;
    const PageSetup setup_;
    PageDone pageDone_;
    Counted counted_;
    std::mutex mutex_;
    std::condition_variable wake_;
    unsigned wanted_ = 0; // 0: none asked for
    bool countDone_ = false;
    std::atomic<bool> stop_{false};
    // Where the sheets begin, once a job has gone through them; only the
    // drawing thread touches it.
    std::vector<SheetStart> starts_;
    std::thread thread_;
};
