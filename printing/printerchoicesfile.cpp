/*
 * Reads and writes the printer setup dialog's choices, one bracketed section per printer name, in
 * an INI-like text file. ReadPrinterChoices walks the lines while pointing at the current
 * section's PrinterChoices, and fills in paper, orientation, margins and job options.
 * WritePrinterChoices writes the same keys through QSaveFile, so the old file is replaced only at
 * commit. The helpers in the anonymous namespace convert between text and Qt types; when a value
 * is malformed they return false and leave their output untouched.
 */
#include "printing/printerchoicesfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

using namespace Qt::StringLiterals;

// The file reads like an INI file:
//
//   [capture]
//   Paper=420x595
//   Landscape=1
//   Margins=0,0,0,0
//   Option=copies=2
//
// Paper and Margins are in points; Paper and its companions appear only where
// the paper was chosen. One Option line per job option, in the order sent.

namespace {

QString MarginsText(const QMarginsF &m)
{
    // The order is left, top, right, bottom, the same order ReadMargins passes to QMarginsF, so a
    // written line reads back to the same sides.
    return u"%1,%2,%3,%4"_s.arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom());
}

bool ReadMargins(const QString &text, QMarginsF *margins)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return false;
    qreal values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toDouble(&ok);
        // A negative side fails like an unparsable one: "1,2,-3,4" leaves *margins as it was.
        if (!ok || values[i] < 0)
            return false;
    }
    *margins = QMarginsF(values[0], values[1], values[2], values[3]);
    return true;
}

bool ReadPaper(const QString &text, QSize *paper)
{
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2)
        return false;
    bool okWidth = false;
    bool okHeight = false;
    const int width = parts[0].toInt(&okWidth);
    const int height = parts[1].toInt(&okHeight);
    // "420x595" gives 420 by 595, while "0x595" or "420x" fails because a side is zero or an empty
    // part does not parse.
    if (!okWidth || !okHeight || width <= 0 || height <= 0)
        return false;
    *paper = QSize(width, height);
    return true;
}

} // namespace

QString PrinterChoicesPath(const QString &iniPath)
{
    const QFileInfo ini(iniPath);
    // "/a/velotyp.ini" gives "/a/velotyp-tlaciarne.ini". completeBaseName keeps everything before
    // the last dot, so "x.conf.ini" gives "x.conf-tlaciarne.ini", and a file with no suffix gets
    // "ini".
    return ini.dir().filePath(ini.completeBaseName() + u"-tlaciarne."_s
                              + (ini.suffix().isEmpty() ? u"ini"_s : ini.suffix()));
}

ChoicesByPrinter ReadPrinterChoices(const QString &path)
{
    ChoicesByPrinter all;
    QFile file(path);
    // A missing or unreadable file yields an empty map, not an error.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return all;
    QTextStream in(&file);
    PrinterChoices *current = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // "[]" is not a section. A name that appears twice reuses its earlier entry, and the
        // pointer into the std::map stays valid as later sections are inserted.
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() > 2) {
            current = &all[line.mid(1, line.size() - 2)];
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Lines before the first section, blank lines and lines starting with '=' are skipped.
        if (!current || equals <= 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (key == u"Paper"_s) {
            // hasLayout follows whether the last Paper line parsed. Landscape and Margins are
            // stored even without a valid Paper line.
            current->hasLayout = ReadPaper(value, &current->layout.paper);
        } else if (key == u"Landscape"_s) {
            current->layout.landscape = value == u"1"_s;
        } else if (key == u"Margins"_s) {
            QMarginsF margins;
            if (ReadMargins(value, &margins))
                current->layout.margins = margins;
        } else if (key == u"Option"_s) {
            // Only the first '=' splits the option, so "copies=2" gives copies and 2, and a value
            // may itself contain '='.
            const qsizetype split = value.indexOf(u'=');
            if (split > 0)
                current->options.emplace_back(value.left(split).toStdString(),
                                              value.mid(split + 1).toStdString());
        }
    }
    return all;
}

bool WritePrinterChoices(const QString &path, const ChoicesByPrinter &choices, QString *error)
{
    // QSaveFile writes to a temporary file, so any failure before commit leaves the file at path
    // as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    for (const auto &[printer, chosen] : choices) {
        out << u'[' << printer << u"]\n"_s;
        // Paper and its companions are written only with hasLayout, which the reader derives from
        // a Paper line that parses.
        if (chosen.hasLayout) {
            out << u"Paper="_s << chosen.layout.paper.width() << u'x'
                << chosen.layout.paper.height() << u'\n';
            out << u"Landscape="_s << (chosen.layout.landscape ? 1 : 0) << u'\n';
            out << u"Margins="_s << MarginsText(chosen.layout.margins) << u'\n';
        }
        for (const auto &[name, value] : chosen.options)
            out << u"Option="_s << QString::fromStdString(name) << u'='
                << QString::fromStdString(value) << u'\n';
        // The blank line only separates sections; the reader skips it because it has no '='.
        out << u'\n';
    }
    out.flush();
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
