#include "app/commandline.h"

#include <QFile>

#include <string_view>

using namespace Qt::StringLiterals;

// Scans argv from the first real argument and stops at the first one that settles the outcome.
// Help returns at once. Version is remembered while the scan goes on. Anything else ends the scan
// as an error. So "--version --help" gives Help, and "--version x" gives Error.
CommandLine ReadCommandLine(int argc, const char *const *argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            line.request = StartRequest::Help;
            return line;
        }
        if (arg == "--version") {
            line.request = StartRequest::Version;
            continue;
        }
        line.request = StartRequest::Error;
        // The argument's bytes are decoded as a file name, so a name in the system's encoding
        // shows readably in the message.
        const QString shown = QFile::decodeName(QByteArray(arg.data(), qsizetype(arg.size())));
        line.error = !arg.empty() && arg[0] == '-' ? u"neznáma voľba %1"_s.arg(shown)
                                                   : u"nečakaný argument %1"_s.arg(shown);
        return line;
    }
    return line;
}

QString UsageText()
{
    return u"Použitie: velotyp [--help | --version]\n"
           "\n"
           "Tlačový modul: sleduje priečinky a masky z nastavení (predvolene *.prn v aktuálnom\n"
           "priečinku), vytlačí každý súbor, ktorý v nich pribudne, a potom ho vymaže.\n"
           "Nastavenia sú v súbore velotyp.ini vedľa programu, alebo v\n"
           "~/.config/velotyp/velotyp.ini pri nainštalovanom programe.\n"
           "\n"
           "  --help      zobrazí tento text\n"
           "  --version   zobrazí verziu\n"_s;
}

QString VersionText() { return u"velotyp " VELOTYP_VERSION "\n"_s; }
