#pragma once

// What holds up printing, as the main window shows it without stopping the
// queue: each cause once in the status line, on the tray icon (its image
// marked and its tooltip), as a desktop notification, and, while the window is
// visible, in a box that waits for nobody. The question after a failed job is
// such a box too; its answer is kept until the next tick takes it.

#include "service/servicehost.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QMessageBox;
class QSystemTrayIcon;
class QWidget;

class ProblemBoard : public QObject {
public:
    // window: where boxes open, and whether it is visible; tray: the icon;
    // changed: called whenever the causes shown change; answered: called
    // when the user answered a question, so a tick takes the answer soon.
    ProblemBoard(QWidget &window, QSystemTrayIcon &tray, std::function<void()> changed,
                 std::function<void()> answered);
    ~ProblemBoard() override;

    // See ServiceHost.
    void Report(const QString &key, const QString &text, const QString &boxCaption);
    void Clear(const QString &key);
    RetryAnswer AskRetry(const std::string &name, const QString &question);
    RetryAnswer TakeAnswer(const std::string &name);

    bool Empty() const { return problems_.empty(); }
    // The causes in the order they were reported, as one line each.
    QStringList Lines() const;
    // icon, marked as the icon of a queue that something holds up.
    static QIcon Marked(const QIcon &icon);

private:
    struct Problem {
        QString key;
        QString text;
        QPointer<QMessageBox> box;
    };
    QWidget &window_;
    QSystemTrayIcon &tray_;
    std::function<void()> changed_;
    std::function<void()> answered_;
    std::vector<Problem> problems_;
    // Questions open, by file, with the cause each belongs to.
    std::map<std::string, std::pair<QString, QPointer<QMessageBox>>> questions_;
    std::map<std::string, RetryAnswer> answers_;

    QMessageBox *OpenBox(const QString &caption, const QString &text);
    Problem *Find(const QString &key);
};
