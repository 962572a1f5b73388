// Every dialog the program opens speaks Slovak under an English system
// (LC_ALL=C): its title, buttons, labels, group boxes and tabs show none of
// Qt's texts that the Slovak texts lack.

#include "app/application.h"
#include "app/slovaktexts.h"
#include "platform/messages.h"
#include "printing/dialog/printersetupdialog.h"
#include "printing/printerlist.h"
#include "printingsupport.h"
#include "setup/printsetup.h"
#include "setup/setupdialogs.h"
#include "skipexit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Whether text has a word to translate: "4 (2x2)" reads alike in any language.
bool HasWord(const char *text)
{
    int letters = 0;
    for (; *text; ++text) {
        letters = std::isalpha(static_cast<unsigned char>(*text)) ? letters + 1 : 0;
        if (letters >= 2)
            return true;
    }
    return false;
}

// Installed over the Slovak texts, notes each text Qt asked for that they
// lack (Qt then shows its English one) and leaves the answer to them.
class MissingTexts : public QTranslator {
public:
    explicit MissingTexts(const SlovakTexts &slovak) : slovak_(slovak) {}
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        // Paper names (A4, Letter, Envelope C5) stay as printed on the packs.
        if (context && std::strcmp(context, "QPageSize") == 0)
            return {};
        if (sourceText && HasWord(sourceText)
            && slovak_.translate(context, sourceText, disambiguation, n).isEmpty())
            missing[Plain(QString::fromUtf8(sourceText))] =
                QString::fromUtf8(context) + u" / "_s + QString::fromUtf8(sourceText);
        return {};
    }
    bool isEmpty() const override { return false; }
    static QString Plain(QString text) { return text.remove(u'&'); }
    // Qt's English text without access keys -> its context and text.
    mutable std::map<QString, QString> missing;

private:
    const SlovakTexts &slovak_;
};

// The texts of a model's items under parent, and each item's parts as Qt
// puts them together ("Page Set: All Pages" is "Page Set:" and "All Pages").
void AddItemTexts(const QAbstractItemModel *model, const QModelIndex &parent,
                  std::vector<QString> *texts)
{
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QString text = model->index(row, column, parent).data().toString();
            texts->push_back(text);
            const qsizetype colon = text.indexOf(u": "_s);
            if (colon > 0) {
                texts->push_back(text.left(colon + 1));
                texts->push_back(text.mid(colon + 2));
            }
        }
        AddItemTexts(model, model->index(row, 0, parent), texts);
    }
}

// The visible texts of a window, in the order of its widgets.
std::vector<QString> TextsOf(QWidget *window)
{
    std::vector<QString> texts{window->windowTitle()};
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts.push_back(button->text());
        else if (auto *label = qobject_cast<QLabel *>(widget))
            texts.push_back(label->text());
        else if (auto *box = qobject_cast<QGroupBox *>(widget))
            texts.push_back(box->title());
        else if (auto *tabs = qobject_cast<QTabBar *>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                texts.push_back(tabs->tabText(i));
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            for (int i = 0; i < combo->count(); ++i)
                texts.push_back(combo->itemText(i));
        else if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            AddItemTexts(view->model(), QModelIndex(), &texts);
    }
    return texts;
}

// Opens a dialog with open(), which returns once it has closed; look() sees
// each modal window it opens, collects its texts and closes it.
using Opener = std::function<void()>;

struct Window {
    QString name;
    std::vector<QString> texts;
};

class SlovakDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(TestServer::Admin(u"lpadmin"_s, {u"-d"_s, u"capture"_s}));
    }
    void SetUp() override
    {
        SetMessages(&boxes_);
        SetSetupDialogs(nullptr);
    }
    void TearDown() override { SetMessages(nullptr); }

    // The texts of the modal windows open() shows, each once; act(window)
    // runs on each before it is closed (to open a further one from it).
    std::vector<Window> Collect(const Opener &open, const std::function<void(QWidget *)> &act = {})
    {
        auto seen = std::make_shared<std::vector<Window>>();
        auto visited = std::make_shared<std::set<QWidget *>>();
        auto running = std::make_shared<bool>(true);
        auto watch = std::make_shared<std::function<void()>>();
        *watch = [=] {
            if (!*running)
                return;
            QTimer::singleShot(20, *watch);
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || visited->count(modal))
                return;
            visited->insert(modal);
            const std::size_t at = seen->size();
            seen->push_back(
                {QString::fromLatin1(modal->metaObject()->className()), TextsOf(modal)});
            if (act) {
                act(modal);
                // What act opened within the window: the options pane.
                QCoreApplication::processEvents();
                const std::vector<QString> more = TextsOf(modal);
                (*seen)[at].texts.insert((*seen)[at].texts.end(), more.begin(), more.end());
            }
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        };
        QTimer::singleShot(50, *watch);
        open();
        *running = false;
        // The watch holds itself through its capture: drop it, and let the
        // shot still pending run out, so nothing of it outlives the test.
        *watch = nullptr;
        QElapsedTimer pending;
        pending.start();
        while (pending.elapsed() < 60)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return *seen;
    }

    // The dialog in Slovak: no text it shows is one of Qt's that the Slovak
    // texts lack.
    void ExpectSlovak(const char *what, const Opener &open,
                      const std::function<void(QWidget *)> &act = {})
    {
        SCOPED_TRACE(what);
        MissingTexts missing(slovak_);
        QCoreApplication::installTranslator(&slovak_);
        QCoreApplication::installTranslator(&missing);
        const std::vector<Window> windows = Collect(open, act);
        QCoreApplication::removeTranslator(&missing);
        QCoreApplication::removeTranslator(&slovak_);
        ASSERT_FALSE(windows.empty());
        for (const Window &window : windows) {
            for (const QString &text : window.texts) {
                const auto english = missing.missing.find(MissingTexts::Plain(text));
                EXPECT_TRUE(english == missing.missing.end())
                    << window.name.toStdString()
                    << " shows English: " << english->second.toStdString();
            }
        }
    }

    static bool Loaded() { return slovak_.Load(); }

    QtMessageBoxes boxes_;
    static SlovakTexts slovak_;
};

SlovakTexts SlovakDialogsTest::slovak_;

// The printer dialog's texts that only some queues show (two-sided printing
// needs a queue that can) speak Slovak as well.
TEST_F(SlovakDialogsTest, TextsOfOptionsSomeQueuesHide)
{
    ASSERT_TRUE(Loaded());
    struct Case {
        const char *context;
        const char *english;
        QString slovak;
    };
    const Case cases[] = {
        {"QPrintSettingsOutput", "Pages", u"Strany"_s},
        {"QPrintSettingsOutput", "Page Set:", u"Sada strán:"_s},
        {"QPrintSettingsOutput", "Double Sided Printing", u"Obojstranná tlač"_s},
        {"QPrintSettingsOutput", "Off", u"Vypnutá"_s},
        {"QPrintSettingsOutput", "Long side binding", u"Väzba na dlhšej strane"_s},
        {"QPrintDialog", "All Pages", u"Všetky strany"_s},
        {"QPrintDialog", "Left to Right, Top to Bottom", u"Zľava doprava, zhora nadol"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(slovak_.translate(c.context, c.english), c.slovak) << c.english;
}

TEST_F(SlovakDialogsTest, MessageBoxes)
{
    ASSERT_TRUE(Loaded()) << "qt6-translations-l10n is missing";
    ExpectSlovak("question", [] {
        Messages().Show(u"Zopakovať tlač?"_s, u"Chyba tlače"_s, MsgButtons::YesNo, MsgIcon::None);
    });
    ExpectSlovak("report",
                 [] { Messages().Show(u"Chyba"_s, u"Velotyp"_s, MsgButtons::Ok, MsgIcon::Error); });
}

TEST_F(SlovakDialogsTest, FileAndFontDialogs)
{
    ASSERT_TRUE(Loaded());
    ExpectSlovak("file", [] {
        QString chosen;
        SetupDialogBoxes().SelectPath(nullptr, QDir::tempPath(), u"*.prn"_s, &chosen);
    });
    ExpectSlovak("font", [] {
        QFont chosen;
        SetupDialogBoxes().SelectFont(nullptr, QFont(u"Courier New"_s, 12), &chosen);
    });
}

TEST_F(SlovakDialogsTest, PrinterDialogWithItsOptionsAndProperties)
{
    ASSERT_TRUE(Loaded());
    for (const QString &current : {u"capture"_s, u"PDF"_s}) {
        PrinterList printer;
        printer.SetPrinterIndex(int(printer.Printers().indexOf(current)));
        ExpectSlovak(
            current == u"PDF"_s ? "PDF" : "queue", [&] { RunPrinterSetupDialog(printer, nullptr); },
            [](QWidget *window) {
                if (!qobject_cast<QPrintDialog *>(window))
                    return;
                // The options pane (its button has no name but its ">>"),
                // then the printer's properties.
                for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
                    if (button->text().endsWith(u">>"_s))
                        button->click();
                if (auto *button = window->findChild<QAbstractButton *>(u"properties"_s))
                    button->click();
            });
    }
}

} // namespace

int main(int argc, char **argv)
{
    TestServer::Attach();
    PrivateTempDir();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = WithSkips(RUN_ALL_TESTS());
    TestServer::Detach();
    QDir(PrivateTempDir()).removeRecursively();
    return result;
}
