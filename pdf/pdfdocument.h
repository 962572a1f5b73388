#pragma once

// The object layer of a PDF written straight to a device: numbered objects,
// pages written as each is finished, fonts (PdfFontSet) at the end, then the
// page tree, the cross-reference table and the trailer. Only a page's number
// and offset stay in memory once it is written, so a job of thousands of pages
// takes no more memory than one of a single page.

#include "pdf/pdffonts.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
struct z_stream_s;

class PdfDocument {
public:
    // out: an open device; the document writes from its current position.
    explicit PdfDocument(QIODevice *out);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    void SetTitle(const QString &title) { title_ = title; }
    void SetCreator(const QString &creator) { creator_ = creator; }

    PdfFontSet &Fonts() { return fonts_; }

    // Writes the header; false when the device refuses.
    bool Begin();
    // Writes one page: content is its content stream in PDF points from the
    // bottom left of mediaBox, which is in points.
    bool AddPage(const QByteArray &content, const QRectF &mediaBox);
    // Writes the fonts, the page tree and the trailer.
    bool End();

    int PageCount() const { return int(pages_.size()); }
    QString ErrorString() const { return error_; }

private:
    int Reserve();
    bool BeginObject(int number);
    bool Write(const QByteArray &bytes);
    bool WriteStream(int number, const QByteArray &dictionary, const QByteArray &data);
    bool Deflate(const QByteArray &data);

    QIODevice *out_;
    // One compressor and one output buffer for every stream: set up anew for
    // each page they would cost more than compressing it.
    std::unique_ptr<z_stream_s> zip_;
    QByteArray packed_;
    qint64 offset_ = 0;
    std::vector<qint64> offsets_{0}; // by object number; 0 is the free list head
    std::vector<int> pages_;
    int catalog_ = 0;
    int pageTree_ = 0;
    int resources_ = 0;
    PdfFontSet fonts_;
    QString title_;
    QString creator_;
    QString error_;

    friend class PdfFontSet;
};

// Appends a number in the fewest bytes: at most so many decimals, no trailing
// zeros.
void AppendNumber(QByteArray &out, double value, int decimals = 3);
void AppendNumber(QByteArray &out, int value);
