/*
 * Turns a print dialog's QPrinter into CUPS job options and back. OptionsFromDialog compares the
 * chosen QPrinter with one left at the queue's defaults and sends only the paper, duplex and
 * colour that differ, copies above one, then the name/value pairs QPrintDialog stored on the print
 * engine. ShowOptionsInDialog puts copies, collation, sides and colour back onto a QPrinter and
 * ignores every other name.
 */
#include "printing/cupsoptions.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Where QPrintDialog keeps the job options of its own pages (page set, banners,
// hold, the driver's options) on a QPrinter: name and value in turn.
constexpr auto kCupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

const char *SidesFor(QPrinter::DuplexMode duplex, QPageLayout::Orientation orientation)
{
    switch (duplex) {
    case QPrinter::DuplexNone:
        return "one-sided";
    case QPrinter::DuplexLongSide:
        return "two-sided-long-edge";
    case QPrinter::DuplexShortSide:
        return "two-sided-short-edge";
    case QPrinter::DuplexAuto:
        break;
    }
    // DuplexAuto takes its edge from the orientation: landscape turns on the short edge, anything
    // else on the long edge.
    return orientation == QPageLayout::Landscape ? "two-sided-short-edge" : "two-sided-long-edge";
}

// Sets name to value, in place when it is set already.
void SetCupsOption(CupsOptions &options, const std::string &name, const std::string &value)
{
    // A name already present keeps its first position and only its value changes, so the list
    // never holds a name twice.
    for (auto &option : options) {
        if (option.first == name) {
            option.second = value;
            return;
        }
    }
    options.emplace_back(name, value);
}

} // namespace

bool PaperDiffers(const QPrinter &chosen, const QPrinter &defaults)
{
    const QPageLayout layout = chosen.pageLayout();
    return !layout.pageSize().isEquivalentTo(defaults.pageLayout().pageSize())
           || layout.orientation() != defaults.pageLayout().orientation();
}

CupsOptions OptionsFromDialog(const QPrinter &chosen, const QPrinter &defaults)
{
    CupsOptions options;
    const QPageLayout layout = chosen.pageLayout();
    if (PaperDiffers(chosen, defaults)) {
        // A size Qt knows goes by its key. A custom one goes by its millimetres: 100 by 150 mm
        // gives "Custom.100x150mm".
        const QString key = layout.pageSize().key();
        const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
        SetCupsOption(options, "media",
                      layout.pageSize().id() != QPageSize::Custom
                          ? key.toStdString()
                          : u"Custom.%1x%2mm"_s.arg(mm.width()).arg(mm.height()).toStdString());
    }
    // Copies are not compared with the defaults. They are sent only above one, with their
    // collation, which matters only when there are several.
    if (chosen.copyCount() > 1) {
        SetCupsOption(options, "copies", std::to_string(chosen.copyCount()));
        SetCupsOption(options, "multiple-document-handling",
                      chosen.collateCopies() ? "separate-documents-collated-copies"
                                             : "separate-documents-uncollated-copies");
    }
    if (chosen.duplex() != defaults.duplex())
        SetCupsOption(options, "sides", SidesFor(chosen.duplex(), layout.orientation()));
    if (chosen.colorMode() != defaults.colorMode())
        SetCupsOption(options, "print-color-mode",
                      chosen.colorMode() == QPrinter::GrayScale ? "monochrome" : "color");
    if (QPrintEngine *engine = chosen.printEngine()) {
        const QStringList more = engine->property(kCupsOptionsProperty).toStringList();
        // The property alternates name and value. Stopping at i + 1 < size drops an odd last name:
        // five entries give two options. These come last, so they replace any same-named option
        // set above.
        for (qsizetype i = 0; i + 1 < more.size(); i += 2)
            SetCupsOption(options, more[i].toStdString(), more[i + 1].toStdString());
    }
    return options;
}

void ShowOptionsInDialog(QPrinter &printer, const CupsOptions &options)
{
    for (const auto &[name, value] : options) {
        // A copies value that is not a number reads as 0, and max keeps it at one. For sides, any
        // other value than one-sided or two-sided-short-edge becomes long edge.
        if (name == "copies")
            printer.setCopyCount(std::max(1, QByteArray::fromStdString(value).toInt()));
        else if (name == "multiple-document-handling")
            printer.setCollateCopies(value == "separate-documents-collated-copies");
        else if (name == "sides")
            printer.setDuplex(value == "one-sided"              ? QPrinter::DuplexNone
                              : value == "two-sided-short-edge" ? QPrinter::DuplexShortSide
                                                                : QPrinter::DuplexLongSide);
        else if (name == "print-color-mode")
            printer.setColorMode(value == "monochrome" ? QPrinter::GrayScale : QPrinter::Color);
    }
}
