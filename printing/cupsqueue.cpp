#include "printing/cupsqueue.h"

#include "platform/pagelayout.h"
#include "printing/cupslibrary.h"

#include <QMarginsF>
#include <QSizeF>

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

// The resolution of a queue that reports none.
constexpr int kDefaultDpi = 600;

// The value of one of a destination's options; null when it has none.
const char *DestOption(const cups_dest_t &dest, std::string_view name)
{
    for (int i = 0; i < dest.num_options; ++i)
        if (name == dest.options[i].name)
            return dest.options[i].value;
    return nullptr;
}

// Whether a queue says it prints black only: its driver makes it a
// black-and-white printer and not a colour one. A raw queue has no driver
// to say so (the server calls it black and white all the same): what it is
// sent goes to the printer unchanged, colours included.
bool BlackOnly(const cups_dest_t &dest)
{
    const char *model = DestOption(dest, "printer-make-and-model");
    const char *typeText = DestOption(dest, "printer-type");
    if (!typeText || (model && std::string_view(model) == "Local Raw Printer"))
        return false;
    char *end = nullptr;
    const unsigned long type = std::strtoul(typeText, &end, 10);
    if (end == typeText)
        return false;
    return (type & CUPS_PRINTER_BW) != 0 && (type & CUPS_PRINTER_COLOR) == 0;
}

// The job option CUPS names a tray by.
constexpr char kMediaSource[] = "media-source";

} // namespace

std::pair<QByteArray, QByteArray> SplitInstance(const QString &name)
{
    const qsizetype slash = name.indexOf(u'/');
    if (slash < 0)
        return {name.toUtf8(), {}};
    return {name.left(slash).toUtf8(), name.mid(slash + 1).toUtf8()};
}

NamedDest::NamedDest(const QString &name)
{
    const auto [queue, instance] = SplitInstance(name);
    dest_ = Cups().getNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                                instance.isEmpty() ? nullptr : instance.constData());
}

NamedDest::~NamedDest()
{
    if (dest_)
        Cups().freeDests(1, dest_);
}

// Whether a job option the print file chose goes with its job. A tray is
// named only to a queue that has it: a printer without it would take the
// job from wherever it likes, or refuse it. Copies and sides go to every
// queue, which handles them itself where the printer cannot.
bool FileOptionFits(cups_dest_t *dest, const std::string &name, const std::string &value)
{
    if (name != kMediaSource)
        return true;
    if (!dest)
        return false;
    cups_dinfo_t *info = Cups().copyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info)
        return false;
    const bool fits =
        Cups().checkDestSupported(CUPS_HTTP_DEFAULT, dest, info, name.c_str(), value.c_str()) != 0;
    Cups().freeDestInfo(info);
    return fits;
}

// Resolution and paper of a queue as the server reports them, the defaults
// where it reports none (a raw queue has no driver to say).
PrinterGeometry QueueGeometry(const QString &name)
{
    // A4 upright where the queue says nothing.
    PrinterGeometry geometry;
    geometry.dpi = kDefaultDpi;
    NamedDest dest(name);
    if (!dest.get())
        return geometry;
    geometry.colour = !BlackOnly(*dest.get());
    cups_dinfo_t *info = Cups().copyDestInfo(CUPS_HTTP_DEFAULT, dest.get());
    if (!info)
        return geometry;
    cups_size_t size{};
    if (Cups().getDestMediaDefault(CUPS_HTTP_DEFAULT, dest.get(), info, 0, &size) && size.width > 0
        && size.length > 0) {
        // CUPS gives sizes and margins in hundredths of millimetres.
        PageLayout layout;
        layout.paper = PaperPoints(QSizeF(size.width / 100.0, size.length / 100.0));
        // Margins larger than the paper leave none.
        layout.SetMarginsInMillimetres(QMarginsF(size.left / 100.0, size.top / 100.0,
                                                 size.right / 100.0, size.bottom / 100.0));
        geometry.layout = layout;
    }
    if (ipp_attribute_t *resolution =
            Cups().findDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info, "printer-resolution")) {
        ipp_res_t units = IPP_RES_PER_INCH;
        int down = 0;
        Cups().ippGetResolution(resolution, 0, &down, &units);
        if (units == IPP_RES_PER_CM)
            down = int(std::lround(down * 2.54));
        if (down > 0)
            geometry.dpi = down;
    }
    Cups().freeDestInfo(info);
    return geometry;
}
