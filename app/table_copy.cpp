/*
 * Turns a table's selection into tab-separated text and binds that to the copy shortcut. The text
 * is laid out on a grid spanning the selection, so the order of the indexes does not matter.
 */
#include "app/table_copy.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QShortcut>
#include <QTableView>

QString TabSeparatedCells(const QModelIndexList& cells)
{
    // Without this return, minmax_element would give end iterators, which must not be dereferenced
    // below.
    if (cells.isEmpty())
        return {};
    auto byRow = [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); };
    auto byColumn = [](const QModelIndex& a, const QModelIndex& b) { return a.column() < b.column(); };
    const auto [top, bottom] = std::minmax_element(cells.begin(), cells.end(), byRow);
    const auto [left, right] = std::minmax_element(cells.begin(), cells.end(), byColumn);
    const int firstRow = top->row();
    const int firstColumn = left->column();
    const int columns = right->column() - firstColumn + 1;
    // Cells (2,1) and (4,3) give 3 lines of 3 empty strings; they fill [0][0] and [2][2], and the
    // rest stay empty to keep the columns aligned.
    QList<QStringList> lines(bottom->row() - firstRow + 1, QStringList(columns));
    for (const QModelIndex& cell : cells)
        lines[cell.row() - firstRow][cell.column() - firstColumn] = cell.data(Qt::DisplayRole).toString();
    QStringList joined;
    joined.reserve(lines.size());
    for (const QStringList& line : lines)
        joined << line.join(QLatin1Char('\t'));
    return joined.join(QLatin1Char('\n'));
}

void EnableCopyingCells(QTableView* table)
{
    // The table is the shortcut's parent and deletes it.
    auto* copy = new QShortcut(QKeySequence::Copy, table);
    copy->setContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QShortcut::activated, table, [table] {
        const QModelIndexList cells = table->selectionModel()->selectedIndexes();
        if (!cells.isEmpty())
            QGuiApplication::clipboard()->setText(TabSeparatedCells(cells));
    });
}
