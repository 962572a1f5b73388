#pragma once

// "História": the printouts of all five patterns, newest first, each of which
// can be printed again by copying its claimed file back into its folder, where
// the queue finds it like any new printout.

#include "app/pagerender.h"
#include "service/history.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

// The records as table rows: time, name, pages, printer, result.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Name, Pages, Printer, Result, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    void SetRecords(std::vector<HistoryRecord> records);
    const HistoryRecord &Record(int row) const { return records_[std::size_t(row)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<HistoryRecord> records_;
};

// Opens a folder or file with the desktop's program for it; false when it
// could not be started.
using DesktopOpener = std::function<bool(const QString &path)>;

// Where a printout printed again goes: the printers installed now, and the
// queued copy handed to the printer its record names. Without them a copy
// prints on the current printer.
struct ReprintPrinters {
    std::function<QStringList()> installed;
    std::function<void(const std::string &copy, const QString &printer)> printOn;
};

class TfrmHistory : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHistory(QWidget *parent = nullptr, DesktopOpener opener = {});

    // Reads every log again; the selection and the filter stay.
    void Reload();
    // The record of the current row, null when no row is current.
    const HistoryRecord *Current() const;

    void SetReprintPrinters(ReprintPrinters printers) { printers_ = std::move(printers); }
    // How the preview of a kept printout lays it out; the default sheet and
    // the settings table without it.
    void SetKeptSetup(std::function<PageSetup(const HistoryRecord &)> setupOf)
    {
        keptSetup_ = std::move(setupOf);
    }
    void btnReprintClick();
    void btnOpenFolderClick();
    void btnOpenPdfClick();

    QLineEdit *edFilter = nullptr;
    QTableView *tblHistory = nullptr;
    QPushButton *btnReprint = nullptr;
    QPushButton *btnOpenFolder = nullptr;
    QPushButton *btnOpenPdf = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *lblStatus = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateButtons();

    HistoryModel model_;
    QSortFilterProxyModel *sorted_ = nullptr;
    DesktopOpener opener_;
    ReprintPrinters printers_;
    std::function<PageSetup(const HistoryRecord &)> keptSetup_;
};

// The Slovak text of a result, as the view shows it.
QString HistoryResultText(const HistoryRecord &record);
