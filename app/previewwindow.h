#pragma once

// "Náhľad": the pages of a queued or kept printout as the print job draws
// them, page by page, with zoom and keyboard paging, and the decisions to
// print (all pages or some), to delete, or to close. The window itself
// changes nothing: printing and deleting are the opener's, handed in.

#include "app/pagerender.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <string>

class PageRange;
class QueueTable;
struct HistoryRecord;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    enum class Zoom { FitWidth, FitPage, Actual, Wheel }; // Wheel: as Ctrl+wheel set it
    // Prints the file, only the pages of range when it is not empty ("1-3,7").
    // Empty when it printed, and the window closes; else why not, which the
    // window shows.
    using PrintAction = std::function<QString(const QString &range)>;
    // Claims and deletes the file as the queue grid does.
    using DeleteAction = std::function<void()>;

    // dpi: the resolution of the pages at 100 %; setup: the sheet and the
    // settings the file's job would print with.
    TfrmPreview(const std::string &fileName, const QString &shownName, int dpi,
                QWidget *parent = nullptr, PrintAction print = {}, DeleteAction remove = {},
                PageSetup setup = {});
    ~TfrmPreview() override;

    void ShowPage(unsigned page);
    void SetZoom(Zoom zoom);
    unsigned Page() const { return page_; }
    unsigned PageCount() const { return pages_; } // 0 until counted
    // The page shown, as drawn at 100 %; null until it has been drawn.
    const QImage &PageImage() const { return image_; }
    // Whether the page asked for last is drawn and shown.
    bool PageShown() const { return !image_.isNull() && shownPage_ == page_; }

    // Shows or hides the field for a range of pages, for an opener that
    // prints whole files only.
    void SetRangeShown(bool shown);

    void btnPrintClick();
    void btnDeleteClick();

    QLabel *lblPage = nullptr;
    QComboBox *cbZoom = nullptr;
    QScrollArea *scrPage = nullptr;
    QLabel *imgPage = nullptr;
    QLabel *lblRange = nullptr;
    QLineEdit *edRange = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void PageDrawn(unsigned page, const QImage &image, int result);
    void Counted(unsigned pages, int result);
    void ShowImage();
    void ShowCaption();

    PrintAction print_;
    DeleteAction remove_;
    unsigned page_ = 1;
    unsigned pages_ = 0;
    unsigned shownPage_ = 0;
    int failure_ = 0;
    double scale_ = 1.0;
    Zoom zoom_ = Zoom::FitWidth;
    QImage image_;
    std::unique_ptr<PageRender> render_;
};

// Opens "Náhľad" on the queue's selected file, at the screen's resolution,
// laid out as setupOf says its job would lay it out;
// its "Zmazať" selects that file's row again, wherever it is by then, and
// calls deleteSelected, as Ctrl+Del does; its "Tlačiť" calls printNow with
// the file's name and the pages chosen. False, and nothing opens, without a
// selected file.
using PrintNowAction = std::function<QString(const std::string &name, const PageRange &pages)>;
bool OpenQueuedPreview(QWidget *parent, QueueTable &queue, std::function<void()> deleteSelected,
                       PrintNowAction printNow,
                       const std::function<PageSetup(const std::string &name)> &setupOf = {});

// Opens "Náhľad" on the kept file of a history record; its "Tlačiť" calls
// reprint. False when the record keeps no file any more.
bool OpenKeptPreview(QWidget *parent, const HistoryRecord &record, std::function<void()> reprint);
