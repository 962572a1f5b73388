#include "app/problemboard.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// How long a notification stays, in milliseconds.
constexpr int kNotificationMs = 10000;

// The cause a key belongs to: key itself, or a group of keys given by the
// part before its ':'.
bool Covers(const QString &cleared, const QString &key)
{
    return key == cleared || key.startsWith(cleared + u':');
}

// The first line of a text, for the status line and the tooltip.
QString FirstLine(const QString &text) { return text.section(u'\n', 0, 0).trimmed(); }

} // namespace

ProblemBoard::ProblemBoard(QWidget &window, QSystemTrayIcon &tray, std::function<void()> changed,
                           std::function<void()> answered)
    : window_(window), tray_(tray), changed_(std::move(changed)), answered_(std::move(answered))
{
}

ProblemBoard::~ProblemBoard()
{
    for (Problem &problem : problems_)
        delete problem.box;
    for (auto &[name, question] : questions_)
        delete question.second;
}

ProblemBoard::Problem *ProblemBoard::Find(const QString &key)
{
    const auto found = std::find_if(problems_.begin(), problems_.end(),
                                    [&](const Problem &p) { return p.key == key; });
    return found == problems_.end() ? nullptr : &*found;
}

QMessageBox *ProblemBoard::OpenBox(const QString &caption, const QString &text)
{
    auto *box =
        new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::NoButton, &window_);
    // File names in the texts may hold '<' or '&': never rich text.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

void ProblemBoard::Report(const QString &key, const QString &text, const QString &boxCaption)
{
    if (Find(key))
        return;
    Problem problem{key, text, {}};
    if (!boxCaption.isEmpty() && window_.isVisible()) {
        problem.box = OpenBox(boxCaption, text);
        problem.box->addButton(u"OK"_s, QMessageBox::AcceptRole);
        problem.box->show();
    }
    problems_.push_back(problem);
    if (tray_.isVisible() && QSystemTrayIcon::supportsMessages())
        tray_.showMessage(u"Velotyp"_s, text, QSystemTrayIcon::Warning, kNotificationMs);
    if (changed_)
        changed_();
}

void ProblemBoard::Clear(const QString &key)
{
    const auto gone = std::remove_if(problems_.begin(), problems_.end(), [&](Problem &problem) {
        if (!Covers(key, problem.key))
            return false;
        delete problem.box;
        return true;
    });
    if (gone == problems_.end())
        return;
    problems_.erase(gone, problems_.end());
    // A question about a cause that went is answered by the next job.
    for (auto it = questions_.begin(); it != questions_.end();) {
        if (Covers(key, it->second.first) || !Find(it->second.first)) {
            delete it->second.second;
            it = questions_.erase(it);
        } else {
            ++it;
        }
    }
    if (changed_)
        changed_();
}

RetryAnswer ProblemBoard::AskRetry(const std::string &name, const QString &question)
{
    // One question per cause: the files behind the first wait their pause and
    // are tried again by themselves.
    const QString cause = problems_.empty() ? QString() : problems_.back().key;
    for (const auto &[asked, open] : questions_) {
        if (open.second && (asked == name || open.first == cause))
            return RetryAnswer::Later;
    }
    if (!window_.isVisible())
        return RetryAnswer::Later;
    QMessageBox *box = OpenBox(u"Chyba tlače"_s, question);
    QPushButton *retry = box->addButton(u"Zopakovať"_s, QMessageBox::AcceptRole);
    box->addButton(u"Odložiť do histórie"_s, QMessageBox::RejectRole);
    box->setDefaultButton(retry);
    QObject::connect(
        box, &QMessageBox::buttonClicked, this, [this, name, retry](QAbstractButton *button) {
            answers_[name] = button == retry ? RetryAnswer::Retry : RetryAnswer::PutAside;
            if (answered_)
                answered_();
        });
    questions_[name] = {cause, box};
    box->show();
    return RetryAnswer::Later;
}

RetryAnswer ProblemBoard::TakeAnswer(const std::string &name)
{
    const auto found = answers_.find(name);
    if (found == answers_.end())
        return RetryAnswer::Later;
    const RetryAnswer answer = found->second;
    answers_.erase(found);
    questions_.erase(name);
    return answer;
}

QStringList ProblemBoard::Lines() const
{
    QStringList lines;
    for (const Problem &problem : problems_)
        lines << FirstLine(problem.text);
    return lines;
}

QIcon ProblemBoard::Marked(const QIcon &icon)
{
    // A red disc with a white bar in the lower right corner, over the image.
    QPixmap pixmap = icon.pixmap(16, 16);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 0, 0));
    painter.drawEllipse(QRectF(8, 8, 8, 8));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(11.25, 9.5, 1.5, 3.5));
    painter.drawRect(QRectF(11.25, 13.5, 1.5, 1.25));
    painter.end();
    return QIcon(pixmap);
}
