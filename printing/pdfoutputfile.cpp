#include "printing/pdfoutputfile.h"

#include "platform/files.h"
#include "platform/newfiles.h"
#include "printing/quoted.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <filesystem>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Longest file name stem in bytes: leaves room for "-9999.pdf" within the
// 255 bytes a file name may have.
constexpr qsizetype kStemBytes = 240;
constexpr int kMaxSuffix = 9999;

std::string Bytes(const QString &path) { return QFile::encodeName(path).toStdString(); }

} // namespace

QString PdfNameFor(const QString &title)
{
    QString stem = QFileInfo(title).fileName();
    const qsizetype dot = stem.lastIndexOf(u'.');
    if (dot > 0)
        stem.truncate(dot);
    // A name of dots alone would give a hidden file.
    while (stem.startsWith(u'.'))
        stem.remove(0, 1);
    if (stem.isEmpty())
        stem = u"velotyp"_s;
    while (QFile::encodeName(stem).size() > kStemBytes)
        stem.chop(1);
    return stem + u".pdf"_s;
}

PdfOutputFile::PdfOutputFile() = default;

PdfOutputFile::~PdfOutputFile() { Discard(); }

bool PdfOutputFile::Open(const QString &folder, bool createFolder, QString *error)
{
    Discard();
    folder_ = folder.isEmpty() ? u"."_s : folder;
    if (createFolder) {
        std::error_code ec;
        std::filesystem::create_directories(QFile::encodeName(folder_).toStdString(), ec);
        if (ec) {
            *error = u"Priečinok pre súbory PDF %1 sa nedá vytvoriť: %2"_s.arg(
                Quoted(folder_), QString::fromLocal8Bit(ec.message().c_str()));
            return false;
        }
    }

    // The name need only be unlikely to be taken (O_EXCL sees to the rest):
    // the clock seeds it, cheaper than the system's random source.
    std::mt19937 random(quint32(std::chrono::steady_clock::now().time_since_epoch().count())
                        ^ quint32(ProcessId()));
    const QString prefix = folder_ + u"/.velotyp-"_s + QString::number(ProcessId()) + u'-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = prefix + QString::number(random() % 1000000000u) + u".part"_s;
        // The file gets the permissions the umask gives new files, as any file
        // the user's programs write.
        int fd = -1;
        if (const int err = CreateNewFile(Bytes(path), &fd); err != 0) {
            if (NameTaken(err))
                continue;
            *error = u"Súbor PDF sa nedá zapísať do priečinka %1: %2"_s.arg(Quoted(folder_),
                                                                            ErrorText(err));
            return false;
        }
        auto file = std::make_unique<QFile>();
        if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            CloseFile(fd);
            RemoveName(Bytes(path));
            *error = file->errorString();
            return false;
        }
        file_ = std::move(file);
        tempPath_ = path;
        return true;
    }
    *error = u"Súbor PDF sa nedá zapísať do priečinka %1."_s.arg(Quoted(folder_));
    return false;
}

QIODevice *PdfOutputFile::Device() const { return file_.get(); }

bool PdfOutputFile::Finish(QString *error)
{
    if (!file_) {
        *error = u"Súbor PDF nie je otvorený."_s;
        return false;
    }
    bool ok = file_->flush() && file_->error() == QFileDevice::NoError;
    int err = 0;
    // Written is not yet stored: the print file is deleted once this returns.
    if (ok && (err = SyncToDisk(file_->handle())) != 0)
        ok = false;
    const QString reason = file_->error() != QFileDevice::NoError ? file_->errorString()
                           : err != 0                             ? ErrorText(err)
                                                                  : file_->errorString();
    file_->close();
    if (!ok) {
        *error = u"Súbor PDF sa nepodarilo zapísať celý: %1"_s.arg(reason);
        Discard();
    }
    return ok;
}

QString PdfOutputFile::PublishBeside(const QString &fileName, QString *error)
{
    if (!Finish(error))
        return {};
    const std::string temp = Bytes(tempPath_);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    for (int n = 1; n <= kMaxSuffix; ++n) {
        const QString name = n == 1 ? fileName : u"%1-%2%3"_s.arg(stem).arg(n).arg(extension);
        QString path = QDir(folder_).filePath(name);
        const std::string target = Bytes(path);
        // A hard link fails where the name exists, so nothing is replaced even
        // when another program takes the name at the same moment.
        const int linked = LinkNewName(temp, target);
        if (linked == 0) {
            RemoveName(temp);
            tempPath_.clear();
            file_.reset();
            SyncFolder(QFile::encodeName(folder_).toStdString());
            return path;
        }
        if (NameTaken(linked))
            continue;
        if (!NoHardLinks(linked)) {
            *error = u"Súbor PDF %1 sa nedá vytvoriť: %2"_s.arg(Quoted(path), ErrorText(linked));
            Discard();
            return {};
        }
        // Without hard links (FAT drives) the name is claimed by an empty file
        // first and the document then renamed over it.
        int fd = -1;
        if (const int err = CreateNewFile(target, &fd); err != 0) {
            if (NameTaken(err))
                continue;
            *error = u"Súbor PDF %1 sa nedá vytvoriť: %2"_s.arg(Quoted(path), ErrorText(err));
            Discard();
            return {};
        }
        CloseFile(fd);
        if (const int err = RenameOver(temp, target); err != 0) {
            RemoveName(target);
            *error = u"Súbor PDF %1 sa nedá vytvoriť: %2"_s.arg(Quoted(path), ErrorText(err));
            Discard();
            return {};
        }
        tempPath_.clear();
        file_.reset();
        SyncFolder(QFile::encodeName(folder_).toStdString());
        return path;
    }
    *error =
        u"V priečinku %1 už je príliš veľa súborov %2."_s.arg(Quoted(folder_), Quoted(fileName));
    Discard();
    return {};
}

bool PdfOutputFile::PublishAs(const QString &path, QString *error)
{
    if (!Finish(error))
        return false;
    if (const int err = RenameOver(Bytes(tempPath_), Bytes(path)); err != 0) {
        *error = u"Súbor PDF %1 sa nedá zapísať: %2"_s.arg(Quoted(path), ErrorText(err));
        Discard();
        return false;
    }
    tempPath_.clear();
    file_.reset();
    SyncFolder(QFile::encodeName(folder_).toStdString());
    return true;
}

void PdfOutputFile::Discard()
{
    if (file_) {
        file_->close();
        file_.reset();
    }
    if (!tempPath_.isEmpty()) {
        RemoveName(Bytes(tempPath_));
        tempPath_.clear();
    }
}
