#pragma once

// The built-in printer "PDF": each job becomes a PDF file in its folder, named
// after the job's title, or, for the command line, exactly the file named. A
// file appears only once its job is complete and never replaces another.

#include "platform/printer.h"
#include "printing/printerchoices.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class PdfPrinter : public Printer {
public:
    // folder tells where to write, asked anew for every job; without it the
    // files go to "pdf" beside the executable.
    explicit PdfPrinter(std::function<QString()> folder = {});
    ~PdfPrinter() override;
    Q_DISABLE_COPY_MOVE(PdfPrinter)

    static QString Name();

    // The one printer, "PDF"; -1 and 0 select it.
    QStringList Printers() override;
    int PrinterIndex() override;
    void SetPrinterIndex(int index) override;
    void Refresh() override;

    // The job's title; its base name names the file.
    void SetTitle(const QString &title) override;
    QString Title() const override;

    void BeginDoc() override;
    void NewPage() override;
    // Publishes the PDF file under its name.
    void EndDoc() override;
    // Keeps a PDF file as it is, under the name a job of its title would
    // have; any other format is refused: the built-in printer has no printer
    // language to pass files on in.
    void SendDocument(const QByteArray &bytes, const QString &format) override;
    void SetFilePlace(const QString &folder, const QString &nameTemplate) override;
    // Drops the document; nothing reaches the folder.
    void Abort() override;
    bool Printing() const override;
    QString LastPdfFile() const override { return lastPdfFile_; }
    QString PendingPdfFile() const override;

    Canvas &GetCanvas() override;
    int PageHeight() override;
    int PageWidth() override;

    // While fileName is not empty, each job goes to exactly that file,
    // replacing it once the job is complete, instead of a new file in the
    // folder.
    void SetOutputFile(const QString &fileName);
    // The paper and orientation chosen for the files (a PDF has no
    // unprintable margins, so only those count); A4 upright without.
    void SetChoices(const PrinterChoices &choices);
    const PrinterChoices *Choices() const;
    // 600 dpi and the chosen paper, with the usual printer's margins.
    PrinterGeometry Geometry() const;

private:
    class Job;

    std::function<QString()> folder_;
    QString title_;
    QString outputFile_;
    std::unique_ptr<PrinterChoices> choices_;
    std::unique_ptr<Job> job_;
    QString lastPdfFile_;
    QString placeFolder_;
    QString nameTemplate_;

    [[noreturn]] static void Fail(const QString &message);
    QString FolderForJob() const;
    // The file name for the job now, in folder.
    QString NameForJob(const QString &folder) const;
};
