// Copying cells of the element table the way spreadsheets exchange them.
#pragma once

#include <QModelIndexList>
#include <QString>

class QTableView;

// The cells of `cells` as tab-separated lines, row by row over the rows and
// columns they span; a cell inside that span but not among them is empty.
// Lines are joined by "\n" (no line break after the last), so one cell copies
// as its bare text. Empty when `cells` is.
QString TabSeparatedCells(const QModelIndexList& cells);

// Ctrl+C (the platform's copy keys) on `table` puts its selected cells on the
// clipboard as TabSeparatedCells (nothing selected: the clipboard is left
// alone). Only while the table itself has the focus:
// a cell being edited copies its own text as usual.
void EnableCopyingCells(QTableView* table);
