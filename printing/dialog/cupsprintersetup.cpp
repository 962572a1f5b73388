// The printer setup dialog's side of the printer object: the QPrinter the
// dialog edits and the choices taken back from it. Kept apart from the rest of
// the printer so that only programs with the dialog link QtPrintSupport.

#include "printing/cupsprinter.h"

#include "platform/platformerror.h"
#include "printing/cupsoptions.h"
#include "printing/dialog/dialogpagelayout.h"
#include "printing/quoted.h"

#include <QPrinter>

#include <memory>

using namespace Qt::StringLiterals;

QPrinter &CupsPrinter::SetupPrinter()
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    QString queue;
    ReadList();
    if (ResolveChoice(&queue)) {
        printer->setPrinterName(queue);
    } else {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageLayout(ToQPageLayout(CurrentGeometry().layout));
    }
    if (SetupAppliesToCurrent()) {
        if (setup_->hasLayout)
            printer->setPageLayout(ToQPageLayout(setup_->layout));
        ShowOptionsInDialog(*printer, setup_->options);
    }
    setupPrinter_ = std::move(printer);
    return *setupPrinter_;
}

void CupsPrinter::ApplySetup(const QPrinter &chosen)
{
    if (job_)
        Fail(u"Počas tlače sa tlačiareň nedá zmeniť."_s);
    auto setup = std::make_unique<Setup>();
    if (chosen.outputFormat() == QPrinter::PdfFormat) {
        // A PDF has no unprintable margins: only paper and orientation count.
        const QPageLayout layout = chosen.pageLayout();
        setup->builtin = true;
        setup->hasLayout = true;
        setup->layout = FromQPageLayout(layout);
        setup->layout.margins = QMarginsF();
        choice_ = Choice::Builtin;
        chosenQueue_.clear();
    } else {
        Refresh();
        ReadList();
        const QString wanted = chosen.printerName();
        const int index = IndexOfPrinter(QueueNames(), wanted);
        if (index < 0)
            Fail(u"Tlačiareň %1 nie je v zozname tlačiarní."_s.arg(Quoted(wanted)));
        const QString found = queues_[std::size_t(index)].name;
        setup->printer = found;

        QPrinter defaults(QPrinter::HighResolution);
        defaults.setPrinterName(found);
        if (PaperDiffers(chosen, defaults)) {
            setup->hasLayout = true;
            setup->layout = FromQPageLayout(chosen.pageLayout());
        }
        setup->options = OptionsFromDialog(chosen, defaults);
        choice_ = Choice::Queue;
        chosenQueue_ = found;
    }
    setup_ = std::move(setup);
    Refresh();
}
