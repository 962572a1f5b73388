/*
 * Writes a PDF 1.4 file straight to the device as numbered objects, keeping only each object's
 * byte offset for the cross-reference table. Begin reserves the catalog, page tree and resource
 * numbers and writes the header. Each AddPage then writes a compressed content stream and its page
 * dictionary at once. End has the font set write its objects and the resources, then writes the
 * page tree, catalog, information dictionary, cross-reference table and trailer. All output goes
 * through Write, which stops every later write after the first device error.
 */
#include "pdf/pdfdocument.h"

#include <QDateTime>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// zlib's compression level: the fastest, which makes pages about a tenth
// larger than the default level in a fifth of the time.
constexpr int kLevel = 1;

// A text string: UTF-16BE with its byte order mark, as hex.
QByteArray TextString(const QString &text)
{
    // Each UTF-16 code unit becomes four hex digits after the mark, so "Ab" gives <FEFF00410062>.
    QByteArray out = "<FEFF";
    for (QChar c : text) {
        char buffer[5];
        std::snprintf(buffer, sizeof buffer, "%04X", unsigned(c.unicode()));
        out += buffer;
    }
    out += '>';
    return out;
}

} // namespace

void AppendNumber(QByteArray &out, int value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void AppendNumber(QByteArray &out, double value, int decimals)
{
    // Powers of ten by decimal count; decimals is clamped to this table's nine entries.
    static constexpr double kUnits[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    decimals = std::clamp(decimals, 0, 8);
    const double unit = kUnits[decimals];
    // Rounding first decides the path: 12.3456 with three decimals becomes 12.346, while 2.9996
    // becomes 3 and is written as the integer 3.
    const double rounded = std::round(value * unit) / unit;
    if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e9) {
        AppendNumber(out, int(rounded));
        return;
    }
    char buffer[48];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
    // Fixed notation pads to the full decimal count, so 2.5 comes out as 2.500 and the zeros are
    // cut to leave 2.5.
    char *end = result.ptr;
    while (end[-1] == '0')
        --end;
    out.append(buffer, end - buffer);
}

PdfDocument::PdfDocument(QIODevice *out) : out_(out) {}

PdfDocument::~PdfDocument()
{
    if (zip_)
        deflateEnd(zip_.get());
}

bool PdfDocument::Deflate(const QByteArray &data)
{
    // The stream is set up on first use and only reset for each later stream, keeping zlib's
    // allocations across pages.
    if (!zip_) {
        auto zip = std::make_unique<z_stream_s>();
        if (deflateInit(zip.get(), kLevel) != Z_OK)
            return false;
        zip_ = std::move(zip);
    } else if (deflateReset(zip_.get()) != Z_OK) {
        return false;
    }
    // deflateBound is the most the data can compress to, so one Z_FINISH call suffices; packed_
    // only grows.
    const auto bound = qsizetype(deflateBound(zip_.get(), uLong(data.size())));
    if (packed_.size() < bound)
        packed_.resize(bound);
    zip_->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zip_->avail_in = uInt(data.size());
    zip_->next_out = reinterpret_cast<Bytef *>(packed_.data());
    zip_->avail_out = uInt(packed_.size());
    return deflate(zip_.get(), Z_FINISH) == Z_STREAM_END;
}

int PdfDocument::Reserve()
{
    // Numbers are handed out in order, the first being 1 since offsets_ starts as {0}; the slot
    // stays 0 until BeginObject fills it.
    offsets_.push_back(0);
    return int(offsets_.size()) - 1;
}

bool PdfDocument::Write(const QByteArray &bytes)
{
    // Once a write has failed every later call fails too, so the first error's message is the one
    // kept.
    if (!error_.isEmpty())
        return false;
    if (out_->write(bytes) != bytes.size()) {
        error_ = out_->errorString();
        if (error_.isEmpty())
            error_ = QStringLiteral("The PDF could not be written.");
        return false;
    }
    offset_ += bytes.size();
    return true;
}

bool PdfDocument::BeginObject(int number)
{
    // The offset is taken before the "n 0 obj" header, which is where the cross-reference entry
    // must point.
    offsets_[std::size_t(number)] = offset_;
    QByteArray head;
    AppendNumber(head, number);
    head += " 0 obj\n";
    return Write(head);
}

bool PdfDocument::WriteStream(int number, const QByteArray &dictionary, const QByteArray &data)
{
    if (!Deflate(data)) {
        error_ = QStringLiteral("The PDF stream could not be compressed.");
        return false;
    }
    // After the reset, total_out counts only this stream, giving both /Length and how much of
    // packed_ to write.
    const auto packed = qsizetype(zip_->total_out);
    QByteArray head = "<<";
    head += dictionary;
    head += "/Filter/FlateDecode/Length ";
    AppendNumber(head, int(packed));
    head += ">>\nstream\n";
    return BeginObject(number) && Write(head)
           && Write(QByteArray::fromRawData(packed_.constData(), packed))
           && Write("\nendstream\nendobj\n");
}

bool PdfDocument::Begin()
{
    // On a fresh document these are objects 1, 2 and 3; pages refer to them although End writes
    // them last.
    catalog_ = Reserve();
    pageTree_ = Reserve();
    resources_ = Reserve();
    // The comment's high bytes mark the file as binary for transfer programs.
    return Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

bool PdfDocument::AddPage(const QByteArray &content, const QRectF &mediaBox)
{
    const int contents = Reserve();
    const int page = Reserve();
    if (!WriteStream(contents, {}, content))
        return false;
    QByteArray dict = "<</Type/Page/Parent ";
    AppendNumber(dict, pageTree_);
    dict += " 0 R/Resources ";
    AppendNumber(dict, resources_);
    dict += " 0 R/MediaBox[";
    AppendNumber(dict, mediaBox.left());
    dict += ' ';
    AppendNumber(dict, mediaBox.top());
    dict += ' ';
    AppendNumber(dict, mediaBox.right());
    dict += ' ';
    AppendNumber(dict, mediaBox.bottom());
    dict += "]/Contents ";
    AppendNumber(dict, contents);
    dict += " 0 R>>\nendobj\n";
    if (!BeginObject(page) || !Write(dict))
        return false;
    pages_.push_back(page);
    return true;
}

bool PdfDocument::End()
{
    // Fonts go first: they reserve objects of their own and fill the resources object reserved in
    // Begin.
    if (!fonts_.Write(*this, resources_))
        return false;

    QByteArray tree = "<</Type/Pages/Count ";
    AppendNumber(tree, int(pages_.size()));
    tree += "/Kids[";
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (i > 0)
            tree += (i % 16 == 0) ? '\n' : ' ';
        AppendNumber(tree, pages_[i]);
        tree += " 0 R";
    }
    tree += "]>>\nendobj\n";
    if (!BeginObject(pageTree_) || !Write(tree))
        return false;

    QByteArray catalog = "<</Type/Catalog/Pages ";
    AppendNumber(catalog, pageTree_);
    catalog += " 0 R>>\nendobj\n";
    if (!BeginObject(catalog_) || !Write(catalog))
        return false;

    const int info = Reserve();
    QByteArray infoDict = "<</Producer " + TextString(QStringLiteral("Velotyp"));
    if (!title_.isEmpty())
        infoDict += "/Title " + TextString(title_);
    if (!creator_.isEmpty())
        infoDict += "/Creator " + TextString(creator_);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    infoDict += "/CreationDate(D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
                + "Z)>>\nendobj\n";
    if (!BeginObject(info) || !Write(infoDict))
        return false;

    // startxref must give the offset of the xref keyword, which is where writing stands now.
    const qint64 xref = offset_;
    QByteArray table = "xref\n0 ";
    AppendNumber(table, int(offsets_.size()));
    table += "\n0000000000 65535 f \n";
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
        char entry[32];
        // Each entry is twenty bytes; a number reserved but never written is listed as free.
        if (offsets_[i] > 0)
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                          static_cast<long long>(offsets_[i]));
        else
            std::snprintf(entry, sizeof entry, "0000000000 00000 f \n");
        table += entry;
    }
    table += "trailer\n<</Size ";
    AppendNumber(table, int(offsets_.size()));
    table += "/Root ";
    AppendNumber(table, catalog_);
    table += " 0 R/Info ";
    AppendNumber(table, info);
    // Size is one more than the highest object number, which offsets_.size() gives since index 0
    // is object 0.
    table += " 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return Write(table);
}
