/*
 * Gives Qt's table view direct access to the text grid, converting between UTF-8 strings and
 * QString on each call. The grid is held by reference and must outlive the model's use.
 */
#include "app/element_model.h"

ElementTableModel::ElementTableModel(kv::TextGrid& grid, QObject* parent)
    : QAbstractTableModel(parent),
      grid_(grid)
{ }

int ElementTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : grid_.RowCount();
}

int ElementTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : grid_.ColCount();
}

QVariant ElementTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return QString::fromStdString(grid_.Cell(index.column(), index.row()));
}

bool ElementTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // The grid takes column before row, the reverse of Qt's usual order.
    grid_.SetCell(index.column(), index.row(), value.toString().toStdString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags ElementTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

void ElementTableModel::Refresh()
{
    // A full reset covers changed row counts as well as changed texts.
    beginResetModel();
    endResetModel();
}
