/*
 * Converts between file name bytes and shown names through QFile's name encoding.
 */
#include "platform/names.h"

#include <QFile>

QString ShownName(std::string_view bytes)
{
    return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

std::string NameBytes(const QString &shown) { return QFile::encodeName(shown).toStdString(); }
