#pragma once

// A printer that passes on only some sheets of a document to another: the
// job draws every sheet as usual, so the pages chosen come out exactly as in
// the whole printout, but the sheets not chosen never reach the printer.

#include "platform/printer.h"
#include "service/pagerange.h"

#include <memory>

class MutedCanvas;

class PageFilterPrinter : public Printer {
public:
    PageFilterPrinter(Printer &printer, PageRange pages);
    ~PageFilterPrinter() override;
    PageFilterPrinter(const PageFilterPrinter &) = delete;
    PageFilterPrinter &operator=(const PageFilterPrinter &) = delete;

    bool UsePrinterNamed(const QString &name) override { return printer_.UsePrinterNamed(name); }
    void UseChosenPrinter() override { printer_.UseChosenPrinter(); }
    void SetFilePlace(const QString &folder, const QString &nameTemplate) override
    {
        printer_.SetFilePlace(folder, nameTemplate);
    }
    // A file the printer reads itself has no sheets to choose from.
    void SendDocument(const QByteArray &bytes, const QString &format) override;
    QStringList Printers() override { return printer_.Printers(); }
    int PrinterIndex() override { return printer_.PrinterIndex(); }
    void SetPrinterIndex(int index) override { printer_.SetPrinterIndex(index); }
    void Refresh() override { printer_.Refresh(); }
    QString PrinterName() override { return printer_.PrinterName(); }
    void SetTitle(const QString &title) override { printer_.SetTitle(title); }
    QString Title() const override { return printer_.Title(); }

    void BeginDoc() override;
    void NewPage() override;
    // Ends the document; one that received no sheet is cancelled instead, as
    // there is nothing to print.
    void EndDoc() override;
    void Abort() override;
    void SetJobOption(const std::string &name, const std::string &value) override
    {
        printer_.SetJobOption(name, value);
    }
    bool Printing() const override { return printer_.Printing(); }
    QString LastPdfFile() const override { return printer_.LastPdfFile(); }

    Canvas &GetCanvas() override;
    int PageHeight() override { return printer_.PageHeight(); }
    int PageWidth() override { return printer_.PageWidth(); }

    // Sheets of the document passed on to the printer.
    unsigned SheetsSent() const { return sent_; }

private:
    void EnterSheet();

    Printer &printer_;
    PageRange pages_;
    std::unique_ptr<MutedCanvas> canvas_;
    unsigned sheet_ = 0; // the job's sheet, from 1
    unsigned sent_ = 0;
};
