#include "app/slovaktexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

struct Text {
    const char *context;
    const char *source;
    const char *slovak;
};

// Texts of the program's dialogs that the catalogue of Qt 6.4 leaves English.
constexpr Text kMissing[] = {
    {"QPrintPropertiesDialog", "Printer Properties", "Vlastnosti tlačiarne"},
    {"QPrintPropertiesDialog", "Job Options", "Možnosti úlohy"},
    {"QPrintPropertiesWidget", "Advanced", "Rozšírené"},
    {"QPageSetupWidget", "Page Layout", "Rozloženie strany"},
    {"QPageSetupWidget", "Page order:", "Poradie strán:"},
    {"QPageSetupWidget", "Pages per sheet:", "Strán na hárok:"},
};

} // namespace

bool SlovakTexts::Load()
{
    return catalogue_.load(QLocale(QLocale::Slovak, QLocale::Slovakia), u"qtbase"_s, u"_"_s,
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QString SlovakTexts::translate(const char *context, const char *sourceText,
                               const char *disambiguation, int n) const
{
    QString text = catalogue_.translate(context, sourceText, disambiguation, n);
    // Qt 6 moved the standard buttons' texts from QDialogButtonBox.
    if (text.isEmpty() && context && std::strcmp(context, "QPlatformTheme") == 0)
        text = catalogue_.translate("QDialogButtonBox", sourceText, disambiguation, n);
    if (!text.isEmpty())
        return text;
    for (const Text &missing : kMissing) {
        if (context && sourceText && std::strcmp(context, missing.context) == 0
            && std::strcmp(sourceText, missing.source) == 0)
            return QString::fromUtf8(missing.slovak);
    }
    return {};
}

bool InstallSlovakTexts()
{
    static SlovakTexts texts;
    const bool loaded = texts.Load();
    QCoreApplication::installTranslator(&texts);
    return loaded;
}
