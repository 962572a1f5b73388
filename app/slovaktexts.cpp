/*
 * Puts Qt's built-in dialog texts into Slovak by wrapping Qt's own qtbase catalogue in a
 * translator that the application installs. A lookup asks the catalogue first. If that finds
 * nothing for a QPlatformTheme text, it asks again under the QDialogButtonBox context. Only then
 * does it search a fixed table of context and source pairs. An empty result leaves Qt's English
 * text in place. InstallSlovakTexts keeps a single static instance and installs it even when the
 * catalogue did not load.
 */
#include "app/slovaktexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// One table entry: the context and English source a lookup must match exactly, and the UTF-8
// Slovak text returned for them.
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
    {"QPageSetupWidget", "Custom", "Vlastná"},
    // Typographic units: the same names in Slovak.
    {"QPageSetupWidget", "Pica (P̸)", "Pica (P̸)"},
    {"QPageSetupWidget", "Didot (DD)", "Didot (DD)"},
    {"QPageSetupWidget", "Cicero (CC)", "Cicero (CC)"},
    {"QPrintSettingsOutput", "Pages", "Strany"},
    {"QPrintSettingsOutput", "Page Set:", "Sada strán:"},
    {"QPrintSettingsOutput", "Double Sided Printing", "Obojstranná tlač"},
    {"QPrintSettingsOutput", "Off", "Vypnutá"},
    {"QPrintSettingsOutput", "Long side binding", "Väzba na dlhšej strane"},
    {"QPrintSettingsOutput", "Short side binding", "Väzba na kratšej strane"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated "
     "by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "Zadajte strany alebo rozsahy oddelené čiarkami. Rozsah sú dve čísla spojené pomlčkou. "
     "Napr. 3,5-7,9 vytlačí strany 3, 5, 6, 7 a 9."},
    {"QPrintDialog", "All Pages", "Všetky strany"},
    {"QPrintDialog", "Odd Pages", "Nepárne strany"},
    {"QPrintDialog", "Even Pages", "Párne strany"},
    {"QPrintDialog", "Left to Right, Top to Bottom", "Zľava doprava, zhora nadol"},
    {"QPrintDialog", "Left to Right, Bottom to Top", "Zľava doprava, zdola nahor"},
    {"QPrintDialog", "Right to Left, Bottom to Top", "Sprava doľava, zdola nahor"},
    {"QPrintDialog", "Right to Left, Top to Bottom", "Sprava doľava, zhora nadol"},
    {"QPrintDialog", "Bottom to Top, Left to Right", "Zdola nahor, zľava doprava"},
    {"QPrintDialog", "Bottom to Top, Right to Left", "Zdola nahor, sprava doľava"},
    {"QPrintDialog", "Top to Bottom, Left to Right", "Zhora nadol, zľava doprava"},
    {"QPrintDialog", "Top to Bottom, Right to Left", "Zhora nadol, sprava doľava"},
    {"QPrintDialog", "Options 'Pages Per Sheet' and 'Page Set' cannot be used together.",
     "Možnosti „Strán na hárok“ a „Sada strán“ sa nedajú použiť naraz."},
    {"QPrintDialog", "Please turn one of those options off.", "Vypnite jednu z nich."},
    {"QAbstractFileIconProvider", "Folder", "Priečinok"},
    {"QAbstractFileIconProvider", "Drive", "Jednotka"},
};

} // namespace

bool SlovakTexts::Load()
{
    // Qt builds the file name from qtbase, the "_" prefix and the Slovak locale's language names,
    // such as qtbase_sk, and looks in Qt's translations folder.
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
    // Any non-empty catalogue text wins, so the table never overrides a text the catalogue has.
    if (!text.isEmpty())
        return text;
    for (const Text &missing : kMissing) {
        // A null context or source never matches, since strcmp must not be given a null pointer.
        if (context && sourceText && std::strcmp(context, missing.context) == 0
            && std::strcmp(sourceText, missing.source) == 0)
            return QString::fromUtf8(missing.slovak);
    }
    // A miss in both places returns an empty string, which Qt treats as no translation.
    return {};
}

bool InstallSlovakTexts()
{
    // Static so the translator outlives every lookup, because the application keeps only a pointer
    // to it.
    static SlovakTexts texts;
    const bool loaded = texts.Load();
    // Installed even when loading failed, so the table's texts still apply.
    QCoreApplication::installTranslator(&texts);
    return loaded;
}
