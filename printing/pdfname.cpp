/*
 * Builds a PDF file name from a template: {name}, {date} and {time} are replaced by their values,
 * and with {n} the numbers 1 to kMaxNumber are tried in turn until taken() reports the name free.
 */
#include "printing/pdfname.h"

#include "printing/pdfoutputfile.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Numbers tried for {n} before the name's own "-2", "-3" suffixes take over.
constexpr int kMaxNumber = 9999;

// Replacing "/" and stripping leading dots after substitution keeps inserted values from making a
// path or a hidden file: "{name}/x" with stem "a" gives "a_x.pdf".
QString Expanded(QString name, const QString &stem, const QDateTime &at)
{
    name.replace(u"{name}"_s, stem);
    name.replace(u"{date}"_s, at.toString(u"yyyy-MM-dd"_s));
    name.replace(u"{time}"_s, at.toString(u"HHmmss"_s));
    name.replace(u'/', u'_');
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (!name.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        name += u".pdf"_s;
    return name;
}

} // namespace

QString PdfNameFromTemplate(const QString &nameTemplate, const QString &title, const QDateTime &at,
                            const std::function<bool(const QString &)> &taken)
{
    QString plain = PdfNameFor(title);
    if (nameTemplate.trimmed().isEmpty())
        return plain;
    // PdfNameFor always ends its result in ".pdf", so dropping four characters leaves the stem.
    const QString stem = plain.chopped(4); // ".pdf"
    if (!nameTemplate.contains(u"{n}"_s)) {
        const QString name = Expanded(nameTemplate, stem, at);
        // A template that expands to nothing, such as "...", ends up as ".pdf" and falls back to
        // the plain name.
        return name == u".pdf"_s ? plain : name;
    }
    QString name;
    // When every number is taken, the name for kMaxNumber is returned anyway.
    for (int n = 1; n <= kMaxNumber; ++n) {
        QString numbered = nameTemplate;
        numbered.replace(u"{n}"_s, QString::number(n));
        name = Expanded(numbered, stem, at);
        if (!taken(name))
            break;
    }
    return name;
}
