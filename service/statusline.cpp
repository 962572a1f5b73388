/*
 * Builds the status-line texts from queued names and counts, showing names through ShownName and
 * the time in the system locale's long format. WithIniNote reads the note that the settings block
 * holds and echoes it to stderr when Messages reports that nobody attends the window.
 */
#include "service/statusline.h"

#include "platform/messages.h"
#include "platform/names.h"
#include "settings/settings.h"

#include <QLocale>
#include <QTime>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The system's long time format without its time zone, which Qt adds and the
// status line has no room for: "14:05:09" as the desktop shows the time.
QString TimeText()
{
    const QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (QChar c : format) {
        // A quote toggles literal text, so a 't' inside quotes stays, and the quotes themselves
        // are kept for toString to parse.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        kept += c;
    }
    // Trimming drops the blank that stood before the removed zone letter.
    return QLocale::system().toString(QTime::currentTime(), kept.trimmed());
}

} // namespace

QString ScanningCaption(const std::string &pattern)
{
    return u"Prehľadávam "_s + ShownName(pattern) + u"..."_s;
}

QString PrintingCaption(const std::string &name) { return u"Tlačím \""_s + ShownName(name) + u'"'; }

QString TickCaption(int files, int change, const QString &output, const QString &wait)
{
    // A zero change gets '+' ("Súbory: 3, +0 o …"); a negative one gets a blank and then its own
    // '-' (", -2").
    return u"Súbory: "_s + QString::number(files) + u", "_s + (change >= 0 ? u'+' : u' ')
           + QString::number(change) + u" o "_s + TimeText() + u" hod."_s
           + (output.isEmpty() ? QString() : QString(u" – "_s + output))
           + (wait.isEmpty() ? QString() : QString(u" – "_s + wait));
}

QString WithIniNote(const QString &caption)
{
    const QString note = Settings().iniNote;
    if (note.isEmpty())
        return caption;
    // Only the note goes to stderr; the caption still carries it either way.
    if (!Messages().Attended())
        std::fprintf(stderr, "velotyp: %s\n", note.toLocal8Bit().constData());
    return caption + u" – "_s + note;
}
