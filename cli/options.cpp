/*
 * Turns the command line into Options, checks which modes may go together, and turns the parsed
 * options into the Route a print job uses. ParseArguments walks argv once, pointing each valued
 * option at the string field it fills, with setting overrides matched against the lower-cased INI
 * keys. It then rejects conflicting combinations, in the order release or discard, history,
 * reprint, then plain printing. RouteFor is meant for a successful parse: it takes the chosen
 * route, overlays the command-line settings, clamps them and adds --raw.
 */
#include "options.h"

#include "platform/names.h"

#include <algorithm>
#include <cctype>

using namespace Qt::StringLiterals;

namespace {

// The settings the command line may give: those a route may override, named
// as their INI keys in lower case.
SettingId SettingOfOption(const std::string &name)
{
    // Anything not starting with "--" is no setting. The -1 result is what ParseArguments tests
    // with setting >= 0.
    if (!name.starts_with("--"))
        return -1;
    // Only ids from Key::Codepage up to kSettingCount are tried, so a setting before Codepage
    // cannot be given on the command line.
    for (SettingId id = Key::Codepage; id < kSettingCount; ++id) {
        std::string key = KeyOf(id);
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // Compares the name from its third character, and the lengths must match: "--codepage"
        // finds the key lowered to "codepage", but "--codepages" and "--CODEPAGE" find nothing.
        if (name.compare(2, std::string::npos, key) == 0)
            return id;
    }
    return -1;
}

// A decimal integer, perhaps negative, and nothing else.
bool IsNumber(const std::string &s)
{
    // The number of leading characters to skip before the digits: one for a minus sign, else none.
    const std::size_t digits = s.starts_with('-') ? 1 : 0;
    // At least one digit must follow the sign, so "" and "-" fail. Fewer than 10 characters means
    // "999999999" passes and "1234567890" fails, so every accepted value fits a 32-bit int.
    return s.size() > digits && s.size() < 10
           && std::all_of(s.begin() + std::ptrdiff_t(digits), s.end(),
                          [](unsigned char c) { return std::isdigit(c) != 0; });
}

} // namespace

// The extern declaration gives this const array external linkage; a namespace-scope const would
// otherwise be internal, and main.cpp could not link to it.
extern const char kUsage[];
const char kUsage[] =
    "Použitie: velotyp-print [--ini SÚBOR] [--route N] [--printer NÁZOV | --pdf VÝSTUP.pdf]\n"
    "                      [--raw] [--codepage N] [--stretch 0|1] ... [--force] SÚBOR...\n"
    "         velotyp-print --history [--ini SÚBOR]\n"
    "         velotyp-print --reprint ID [--ini SÚBOR] [--printer NÁZOV | --pdf VÝSTUP.pdf]\n"
    "         velotyp-print --png PRIEČINOK [--pages ROZSAH] [--dpi N] [--ini SÚBOR] SÚBOR\n"
    "         velotyp-print --release SÚBOR | --discard SÚBOR [--ini SÚBOR]\n"
    "\n"
    "Vytlačí tlačové súbory tak ako Velotyp a žiadny z nich nevymaže.\n"
    "\n"
    "  --ini SÚBOR        nastavenia z tohto súboru INI (inak velotyp.ini vedľa programu,\n"
    "                     alebo ~/.config/velotyp/velotyp.ini pri nainštalovanom programe)\n"
    "  --printer NÁZOV    tlač na túto tlačiareň (inak na tú z nastavení, alebo predvolenú);\n"
    "                     PDF je zabudovaná tlačiareň, ktorá zapisuje súbory PDF\n"
    "  --pdf VÝSTUP.pdf   zapíše jeden tlačový súbor do súboru PDF VÝSTUP.pdf (prepíše ho)\n"
    "  --route N          nastavenia cesty N (1 až 5) zo súboru INI: jej tlačiareň a jej\n"
    "                     hodnoty namiesto spoločných\n"
    "  --raw              pošle súbory tlačiarni bez úprav (nie na tlačiareň PDF)\n"
    "  --codepage N, --stretch N, --linesize N, --offsetx N, --offsety N,\n"
    "  --condens17 N, --escp N, --escppins N\n"
    "                     tieto nastavenia namiesto hodnôt zo súboru INI (kľúče sekcie\n"
    "                     System, čísla ako v ňom)\n"
    "  --history          vypíše históriu tlače, najnovšie prvé: riadok na úlohu, polia\n"
    "                     oddelené tabulátorom (ID, čas, výsledok, súbor, bajty, strany,\n"
    "                     tlačiareň, odložený súbor, výstup PDF, stav úlohy na tlačovom\n"
    "                     serveri: odoslaná, vytlačená, zlyhala, zrušená; pri odmietnutom\n"
    "                     súbore ešte dôvod, pri súbore poslanom bez úprav raw alebo pdf)\n"
    "  --reprint ID       vytlačí znova odložený súbor záznamu ID z histórie (nevymaže ho)\n"
    "  --png PRIEČINOK    vykreslí strany súboru do súborov PNG page-0001.png… v priečinku\n"
    "  --pages ROZSAH     len tieto strany, napríklad 1-3,7 (pri --png)\n"
    "  --dpi N            rozlíšenie obrázkov, predvolené 96 (pri --png)\n"
    "  --release SÚBOR    vytlačí súbor, ktorý jeho cesta zadržala (Hold=1), kým sa\n"
    "                     rozhodnete; SÚBOR je meno v sledovanom priečinku alebo cesta\n"
    "                     k nemu. Beží Velotyp, ktorý priečinok obsluhuje, urobí to on.\n"
    "  --discard SÚBOR    zmaže taký súbor bez tlače; ako pri mazaní vo fronte ostane\n"
    "                     jeho kópia v histórii\n"
    "  --force            vytlačí aj súbor, ktorý nevyzerá ako tlačový výstup (program,\n"
    "                     archív, komprimované alebo binárne údaje); inak ho odmietne\n"
    "  --help             zobrazí tento text\n"
    "\n"
    "Návratový kód: 0, keď sa vytlačili všetky súbory, inak podľa prvého nevytlačeného:\n"
    "1 tlač zlyhala, 2 súbor neexistuje, 5 súbor sa používa alebo je prístup odmietnutý,\n"
    "3 iná chyba. Pri --release a --discard: 0 hotovo, 1 tlač zlyhala, 2 súbor\n"
    "neexistuje, 3 nič sa nezmenilo (súbor nečaká na rozhodnutie, priečinok sa nesleduje...).\n";

// Returns false at the first problem, with *error set. Options filled before that point stay
// filled.
bool ParseArguments(int argc, char **argv, Options *options, QString *error)
{
    // After "--", every argument is a file, even one starting with '-'.
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty argument and a lone "-" are taken as file names, not options.
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            options->files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        // Flags match only exactly, so "--force=1" is not taken here and goes on to the
        // valued-option lookup below.
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            continue;
        }
        if (arg == "--history") {
            options->history = true;
            continue;
        }
        if (arg == "--force") {
            options->force = true;
            continue;
        }
        if (arg == "--raw") {
            options->raw = true;
            continue;
        }
        // Points at the string this option fills. The route goes into a local first, so that it
        // can be checked before it is stored as a number.
        std::string *value = nullptr;
        std::string name = arg;
        // The split is at the first '=', so "--pdf=a=b.pdf" gives the value "a=b.pdf".
        const std::size_t equals = arg.find('=');
        if (equals != std::string::npos)
            name = arg.substr(0, equals);
        // Fresh for each argument: it is non-empty only when this argument was --route.
        std::string route;
        // Setting names are tried before the fixed option names.
        const SettingId setting = SettingOfOption(name);
        if (setting >= 0)
            value = &options->settings[setting];
        else if (name == "--route")
            value = &route;
        else if (name == "--ini")
            value = &options->ini;
        else if (name == "--printer")
            value = &options->printer;
        else if (name == "--pdf")
            value = &options->pdf;
        else if (name == "--reprint")
            value = &options->reprint;
        else if (name == "--release")
            value = &options->release;
        else if (name == "--discard")
            value = &options->discard;
        // Any other option ends parsing, including single-dash ones other than -h.
        if (!value) {
            *error = u"neznáma voľba %1"_s.arg(ShownName(arg));
            return false;
        }
        // The next argument is taken as the value even if it starts with '-': "--printer --raw"
        // names a printer "--raw". A repeated option overwrites its earlier value.
        if (equals != std::string::npos) {
            *value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            *value = argv[++i];
        } else {
            *error = u"voľba %1 potrebuje hodnotu"_s.arg(ShownName(name));
            return false;
        }
        // Both "--ini=" and an empty next argument are refused.
        if (value->empty()) {
            *error = u"voľba %1 potrebuje hodnotu"_s.arg(ShownName(name));
            return false;
        }
        // Settings are only checked for decimal form here; RouteFor clamps their ranges later.
        if (setting >= 0 && !IsNumber(*value)) {
            *error = u"voľba %1 potrebuje číslo, nie %2"_s.arg(ShownName(name), ShownName(*value));
            return false;
        }
        if (!route.empty()) {
            // IsNumber comes first, so LenientInteger sees only plain decimals. "--route 0" and
            // "--route x" fail; "--route 3" stores 3. Left at 0, route means none was given, which
            // the release check below relies on.
            if (!IsNumber(route) || LenientInteger(route) < 1
                || LenientInteger(route) > kRouteCount) {
                *error = u"voľba --route potrebuje číslo cesty 1 až %1, nie %2"_s.arg(kRouteCount)
                             .arg(ShownName(route));
                return false;
            }
            options->route = LenientInteger(route);
        }
    }
    // Help wins over every conflict check: "--help --printer a --pdf b" still succeeds.
    if (options->help)
        return true;
    if (!options->printer.empty() && !options->pdf.empty()) {
        *error = u"--printer a --pdf sa nedajú použiť spolu"_s;
        return false;
    }
    // A PDF file holds no printer language to pass on.
    if (options->raw && !options->pdf.empty()) {
        *error = u"--raw a --pdf sa nedajú použiť spolu: tlačiareň PDF netlačí súbory bez úprav"_s;
        return false;
    }
    // Deciding a held file is all such a run does, with the settings of --ini.
    if (!options->release.empty() || !options->discard.empty()) {
        // Exactly one of the two may be given.
        if (!options->release.empty() && !options->discard.empty()) {
            *error = u"--release a --discard sa nedajú použiť spolu"_s;
            return false;
        }
        // Every other mode, file and printing option is refused; only --ini may go with these.
        if (options->history || !options->files.empty() || !options->reprint.empty()
            || !options->printer.empty() || !options->pdf.empty() || options->route != 0
            || options->raw || options->force || !options->settings.empty()) {
            *error = u"%1 sa dá použiť len s voľbou --ini"_s.arg(
                options->release.empty() ? u"--discard"_s : u"--release"_s);
            return false;
        }
        return true;
    }
    if (options->history) {
        // Only files, --reprint, --printer and --pdf are refused with --history.
        if (!options->files.empty() || !options->reprint.empty() || !options->printer.empty()
            || !options->pdf.empty()) {
            *error = u"--history sa nedá použiť s tlačovými súbormi ani s voľbami tlače"_s;
            return false;
        }
        return true;
    }
    // --reprint may go with --printer or --pdf; main appends the record's file to the file list
    // after parsing.
    if (!options->reprint.empty()) {
        if (!options->files.empty()) {
            *error = u"--reprint sa nedá použiť s tlačovými súbormi"_s;
            return false;
        }
        return true;
    }
    // Reached only when no other mode was chosen, so a plain print run needs at least one file.
    if (options->files.empty()) {
        *error = u"chýba tlačový súbor"_s;
        return false;
    }
    // One output file cannot hold several printouts, and overwriting it with
    // each in turn would keep only the last.
    if (!options->pdf.empty() && options->files.size() > 1) {
        *error = u"s voľbou --pdf sa dá vytlačiť len jeden súbor"_s;
        return false;
    }
    return true;
}

// Meant to run after a successful ParseArguments; options.route of 0 is passed to RouteOf
// unchanged.
Route RouteFor(const Options &options)
{
    Route route = RouteOf(options.route);
    // Each command-line value replaces the route's entry for the same setting id.
    for (const auto &[id, value] : options.settings)
        SetEntryValue(route.entries[id], value, 1);
    // Clamping after the overlay brings a number that passed IsNumber but lies outside the
    // dialog's range into that range.
    ClampToDialogRanges(route.entries);
    // --raw can turn raw printing on for a route, never off.
    route.raw = route.raw || options.raw;
    return route;
}
