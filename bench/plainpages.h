#pragma once

// Plain pages, the commonest print file: 60 lines of 78 columns of Kamenicky
// words, CR LF after each line and a form feed after each page, with no
// command at all. The same bytes are read with the own codes, as ESC/P and as
// PCL (60 lines fit a laser printer's default text length), each from a file
// as a print job reads it; what each language's reader costs over the own
// codes' reading shows as the difference.

#include "engine/printdoc.h"
#include "pdf/pdfwriter.h"

#include "countingdevice.h"
#include "listingwords.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <string>

inline constexpr int kPlainPages = 1000;
inline constexpr int kPlainLines = 60;
inline constexpr int kPlainColumns = 78;

inline std::string PlainPages()
{
    ListingWords text(23);
    std::string file;
    for (int page = 0; page < kPlainPages; ++page) {
        for (int line = 0; line < kPlainLines; ++line)
            file += text(kPlainColumns) + "\r\n";
        file += '\x0c';
    }
    return file;
}

// The plain pages in a file of their own for the life of the benchmark.
class PlainFile {
public:
    PlainFile()
    {
        QFile out(dir_.filePath(QStringLiteral("plain.prn")));
        const std::string bytes = PlainPages();
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes.data(), qint64(bytes.size()));
    }
    std::string Path() const { return dir_.filePath(QStringLiteral("plain.prn")).toStdString(); }

private:
    QTemporaryDir dir_;
};

// Prints the plain pages through the PDF writer at dpi, its output counted:
// with the own codes as the print job's line loop does, or through Reader
// (ESC/P or PCL) from the open file. prepare sets the document's options.
template <class Reader, class Prepare>
void PrintPlainPages(benchmark::State &state, int dpi, bool own, Prepare prepare)
{
    static const PlainFile file;
    int sheets = 0;
    for (auto _ : state) {
        CountingDevice out;
        out.open(QIODevice::WriteOnly);
        PdfWriter pdf(&out, dpi);
        if (!pdf.Begin()) {
            state.SkipWithError("the PDF document could not be started");
            return;
        }
        TxtDoc doc;
        prepare(doc);
        doc.fileName = file.Path();
        if (!doc.OpenDoc()) {
            state.SkipWithError("the plain pages could not be opened");
            return;
        }
        doc.BeginDraw(&pdf.GetCanvas());
        doc.pageHeight = pdf.PageHeight();
        sheets = 0;
        if (own) {
            sheets = 1;
            doc.NextLine(1);
            for (;;) {
                const int8_t ended = doc.ReadLine();
                if (ended == kNothingLeft)
                    break;
                doc.RenderLine();
                if (ended == kFormFeed || !doc.NextLine(0)) {
                    if (doc.RestIsBlank())
                        break;
                    pdf.NewPage();
                    ++sheets;
                    doc.NextLine(1);
                }
            }
        } else {
            Reader reader(doc);
            reader.startSheet = [&] {
                if (sheets++)
                    pdf.NewPage();
            };
            while (reader.Next())
                continue;
        }
        doc.CloseDoc();
        pdf.End();
    }
    if (sheets != kPlainPages)
        state.SkipWithError("the plain pages did not come out one a sheet");
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()) * kPlainPages, benchmark::Counter::kIsRate);
}
