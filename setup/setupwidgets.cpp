/*
 * Builds and tunes the settings dialog's Qt controls: its font, grids whose cell items are made on
 * demand, labels tied to buddies, radio groups with one tab stop, and a red outline for a field
 * that failed to store. A dynamic property on the widget carries that outline mark, so MarkValid
 * clears only a style sheet that MarkInvalid set. Each view given ShowFocusBySelection gets an
 * event filter, owned by the view, that recolours its selection whenever it gains or loses focus.
 */
#include "setup/setupwidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QRadioButton>
#include <QTableWidget>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultColumnWidth = 64;
// The dynamic property that marks a field whose value cannot be stored.
constexpr char kInvalidProperty[] = "velotypInvalid";

} // namespace

QFont DialogFont()
{
    QFont font = QApplication::font();
    // Qt tries the families in order, so the second is used only where the first is not installed.
    font.setFamilies({u"MS Sans Serif"_s, u"Liberation Sans"_s});
    // A pixel size, not a point size, keeps the text from growing with the screen's logical dpi.
    font.setPixelSize(11);
    return font;
}

QTableWidgetItem *CellAt(QTableWidget *grid, int row, int column)
{
    QTableWidgetItem *item = grid->item(row, column);
    // A cell never written has no item; the new item is handed to the grid, which owns it from
    // then on.
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    return item;
}

void SetCell(QTableWidget *grid, int row, int column, const QString &text)
{
    CellAt(grid, row, column)->setText(text);
}

QString CellText(QTableWidget *grid, int row, int column)
{
    // Reading never creates an item, so an unset cell reads as an empty string.
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

namespace {

// The style marks a focused item view with little more than a one-pixel
// frame, and its selection looks the same with or without the focus; a grey
// selection without the focus shows at a glance where typing goes.
class SelectionFollowsFocus : public QObject {
public:
    // Parented to the view, so the filter is deleted with it and ShowFocusBySelection need keep no
    // pointer; the colours are set once at once for the current focus.
    explicit SelectionFollowsFocus(QAbstractItemView *view) : QObject(view), view_(view)
    {
        view->installEventFilter(this);
        Show(view->hasFocus());
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == view_
            && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            Show(event->type() == QEvent::FocusIn);
        // The event is passed on unchanged; the filter only recolours.
        return QObject::eventFilter(watched, event);
    }

private:
    void Show(bool focused)
    {
        // Colours are read from the parent's palette, not the view's own. The view's palette holds
        // the grey from the last unfocused call and would feed it back.
        const QPalette base =
            view_->parentWidget() ? view_->parentWidget()->palette() : QApplication::palette();
        QPalette palette = view_->palette();
        // Both groups are set, so the selection's look depends on the view's focus alone and not
        // on whether its window is active.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight,
                             focused ? base.color(group, QPalette::Highlight)
                                     : base.color(group, QPalette::Mid));
            palette.setColor(group, QPalette::HighlightedText,
                             focused ? base.color(group, QPalette::HighlightedText)
                                     : base.color(group, QPalette::Text));
        }
        view_->setPalette(palette);
    }

    QAbstractItemView *view_;
};

} // namespace

void ShowFocusBySelection(QAbstractItemView *view) { new SelectionFollowsFocus(view); }

QTableWidget *MakeGrid(QWidget *parent, int columns)
{
    auto *grid = new QTableWidget(0, columns, parent);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the grid for the next control instead of moving between cells.
    grid->setTabKeyNavigation(false);
    ShowFocusBySelection(grid);
    return grid;
}

void TabToCheckedRadio(std::initializer_list<QRadioButton *> group)
{
    // Copied into a vector so the lambda still holds the buttons after the initializer list's
    // array is gone.
    const std::vector<QRadioButton *> buttons(group);
    // Only the checked button takes Tab focus; the others take focus by click alone, so Tab lands
    // on the checked one.
    auto update = [buttons] {
        for (QRadioButton *button : buttons)
            button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    for (QRadioButton *button : buttons)
        QObject::connect(button, &QRadioButton::toggled, button, update);
    // Run once now so the focus policies are right before any toggle.
    update();
}

QLabel *MakeLabel(const QString &caption, QWidget *parent, int left, int top, QWidget *buddy)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    label->move(left, top);
    // Sized to its caption, since nothing else sizes it.
    label->adjustSize();
    return label;
}

namespace {

void Outline(QWidget *field)
{
    // The property records that this code set the style sheet; the focus goes to the field so the
    // user can retype at once.
    field->setProperty(kInvalidProperty, true);
    field->setStyleSheet(u"border: 2px solid #c00000;"_s);
    field->setFocus(Qt::OtherFocusReason);
}

} // namespace

void MarkInvalid(QLineEdit *field)
{
    Outline(field);
    field->selectAll();
}

void MarkInvalid(QComboBox *field)
{
    Outline(field);
    // Only an editable combo box has a line edit whose text can be selected.
    if (field->lineEdit())
        field->lineEdit()->selectAll();
}

void MarkValid(QWidget *field)
{
    // A field never marked keeps any style sheet of its own.
    if (!IsMarkedInvalid(field))
        return;
    field->setProperty(kInvalidProperty, false);
    field->setStyleSheet(QString());
}

// A widget never marked has no such property, and its empty variant converts to false.
bool IsMarkedInvalid(const QWidget *field) { return field->property(kInvalidProperty).toBool(); }
