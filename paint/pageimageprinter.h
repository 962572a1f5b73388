#pragma once

// A printer whose sheets are images: each sheet is drawn through a
// PainterCanvas on a white image of the whole sheet at a chosen resolution,
// and handed on when it is done. The PNG pages of velotyp-print and the
// preview draw a print file with it, through the same print job as paper.

#include "platform/pagelayout.h"
#include "platform/printer.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

class PainterCanvas;

class PageImagePrinter : public Printer {
public:
    // sheetDone gets each finished sheet, numbered from 1; sheets it does not
    // want (wanted returns false) are drawn but not handed on.
    using SheetDone = std::function<void(unsigned sheet, const QImage &image)>;
    using Wanted = std::function<bool(unsigned sheet)>;

    PageImagePrinter(int dpi, const PageLayout &layout, SheetDone sheetDone, Wanted wanted = {});
    ~PageImagePrinter() override;
    Q_DISABLE_COPY_MOVE(PageImagePrinter)

    QStringList Printers() override;
    int PrinterIndex() override { return 0; }
    void SetPrinterIndex(int index) override;
    void Refresh() override {}
    void SetTitle(const QString &title) override { title_ = title; }
    QString Title() const override { return title_; }
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return printing_; }
    Canvas &GetCanvas() override;
    int PageHeight() override;
    int PageWidth() override;

    // Sheets begun in the current or last document.
    unsigned Sheets() const { return sheet_; }
    // The whole sheet in pixels at the printer's resolution.
    QSize SheetPixels() const;

private:
    void StartSheet();
    void FinishSheet();

    int dpi_;
    PageLayout layout_;
    SheetDone sheetDone_;
    Wanted wanted_;
    QString title_;
    bool printing_ = false;
    unsigned sheet_ = 0;
    QImage image_;
    QPainter painter_;
    std::unique_ptr<PainterCanvas> canvas_;
};
